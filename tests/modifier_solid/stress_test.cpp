// Long random sequences of every operation of the solid modifier on the real test meshes, each
// applied only when the library's checks allow it, with the invariants of stress_harness.h
// checked after every operation. A failing seed is shrunk and printed as the shortest sequence
// found that still fails, ready to paste into a regression test below.
//
// Soak mode: TALVO_SOAK_OPERATIONS=N runs the same harness over rotating meshes, configurations
// and fresh seeds (from TALVO_SOAK_FIRST_SEED, default 1000) until N operations were attempted,
// and prints the counts, the time and the failures (StressSoak.RunsTheRequestedNumberOfOperations;
// skipped when the variable is unset).
// TALVO_STRESS_VERBOSE=1 prints the per-kind counts of every seed.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include <absl/strings/str_cat.h>
#include <gtest/gtest.h>

#include "stress_harness.h"
#include "support/test_data.h"
#include "talvo/mesh/mesh_io.h"

namespace talvo::stress {
namespace {

// Reads a mesh on its first request and hands out the same arrays afterwards, which matters
// because one failing sequence may be replayed thousands of times. The reference stays valid for
// the rest of the process: the map owns each mesh through a unique_ptr and no entry is erased or
// replaced. The lock is held while the files are read, so two threads asking for the same new name
// cannot both load it. The arrays are handed out as const, so that every replay starts from the
// same input.
const TetrahedralMeshArrays& test_mesh(const std::string& name) {
  static std::mutex mutex;
  static std::map<std::string, std::unique_ptr<TetrahedralMeshArrays>> meshes;
  const std::lock_guard<std::mutex> lock{mutex};
  // The lookup itself inserts a null pointer for a new name, so the test below is on the pointer
  // and not on whether the name is present. If reading the files throws, the entry stays null and
  // the next call tries again.
  auto& mesh = meshes[name];
  if (!mesh) {
    // The name is a stem shared by two files: "cube_1e3" reads cube_1e3.1.node for the points and
    // cube_1e3.1.ele for the tetrahedra. A new mesh needs both under the test data path.
    mesh = std::make_unique<TetrahedralMeshArrays>(
        read_tetgen_arrays(test::test_data_path(name + ".1.node"),
                           test::test_data_path(name + ".1.ele")));
  }
  return *mesh;
}

// Only the presence of the variable counts, so an empty value or "0" turns the printing on as
// well.
bool verbose() { return std::getenv("TALVO_STRESS_VERBOSE") != nullptr; }

// One row of the seeded suite, filled by position, so the order of the fields matters. `seed`
// feeds the engine that draws the operations, while config.constraint_seed separately decides
// which elements are immuable or forbidden; the two need not be equal. `name` also becomes part of
// the googletest test name, so it must be unique in the suite and made of letters, digits and
// underscores. `name` and `mesh` are bare pointers, and the rows give them string literals, which
// live as long as the program.
struct StressCase {
  const char* name;
  const char* mesh;
  StressConfig config;
  unsigned seed;
  std::size_t length;

  // googletest finds this function by argument-dependent lookup when it prints a parameter.
  // Without it the struct would be shown as raw bytes, pointers included, in test listings and
  // failure messages.
  friend void PrintTo(const StressCase& c, std::ostream* os) { *os << c.name; }
};

// Chooses the kinds that suit a configuration. `constrained` is tested first, so a run with both
// flags set, such as cube_free_9, has the stores enabled but draws no insert_on_edge. Without
// constraints the stores decide, because insert_on_edge needs the edge store and must not be drawn
// when that is off. The seeded suite and the soak both come through here, so the same
// configuration and seed give them the same kinds to draw from.
SequenceMix mix_for(const StressConfig& config) {
  if (config.constrained) {
    return constrained_mix();
  }
  return config.stores ? stores_mix() : unconstrained_mix();
}

// Replays the sequence; on failure shrinks it (with at most `max_replays` replays) and returns
// the report to print.
std::optional<std::string> run_and_report(const std::string& mesh_name, const StressConfig& config,
                                          const Sequence& sequence, KindCounts& counts,
                                          std::size_t max_replays = 2000) {
  const TetrahedralMeshArrays& mesh = test_mesh(mesh_name);
  // Only this first replay adds to `counts`. The replays made for shrinking, and the one after it,
  // leave them alone; otherwise a single failing sequence could add its operations many times over
  // and the printed totals would no longer describe the sequences asked for.
  const std::optional<Failure> failure = replay(mesh, config, sequence, &counts);
  if (!failure) {
    return std::nullopt;
  }
  // Shrinking starts from the whole sequence, not from the part up to the failing step. It works
  // on its own copy, since shrink takes the sequence by value. It keeps a candidate that still
  // fails on an operation of the same kind, which may be with another message than the first
  // failure had; that is why the report below carries both messages.
  const Sequence shortest = shrink(mesh, config, sequence, max_replays);
  // shrink returns a sequence without its failure, so one more replay on a fresh run is needed to
  // learn the message. The result may be empty: shrink gives its input back when that does not
  // fail, which happens if the first failure does not repeat. The report then says "(no longer
  // fails)", and the empty optional must not be dereferenced.
  const std::optional<Failure> short_failure = replay(mesh, config, shortest);
  // The step belongs to the sequence as it was passed in and not to the shortened one printed at
  // the end. The two can be far apart: a failure at step 812 may come down to a handful of
  // operations, and the step of the short failure is not printed.
  return absl::StrCat("step ", failure->step, ": ", failure->message, "\nshortest sequence (",
                      shortest.size(), " operations) fails with: ",
                      short_failure ? short_failure->message : std::string{"(no longer fails)"},
                      "\n", sequence_to_string(shortest));
}

// The fixture holds no state. It exists so that TEST_P can be instantiated with StressCase rows;
// whatever a case needs is built inside the test body, so the cases can run in any order or alone.
class StressTest : public ::testing::TestWithParam<StressCase> {};

// Draws the sequence for the row, runs it, and then asks that more than a fifth of the operations
// were applied. The comparison is strict and the division is on integers: a row of 3000 needs at
// least 601 applied operations, one of 2000 needs 401 and the one of 800 needs 161. The share
// catches a mix, a mesh or a constraint draw under which the checks refuse nearly everything, a
// run that would otherwise pass with hardly an invariant checked.
TEST_P(StressTest, InvariantsHoldAfterEveryOperation) {
  const StressCase& c = GetParam();
  // The trace is attached to every failure raised in this scope, including the one about too few
  // applied operations, which names neither the mesh nor the seed itself.
  SCOPED_TRACE(absl::StrCat("mesh=", c.mesh, " seed=", c.seed));
  // A new engine for each case makes the sequence depend on the row alone and not on the cases
  // that ran before. The standard fixes the numbers of mt19937 but not the algorithms of the
  // distributions used by generate_sequence, so another standard library may draw another sequence
  // from the same seed. The printed sequence of a failure does not have this dependence.
  std::mt19937 rng{c.seed};
  const Sequence sequence = generate_sequence(rng, mix_for(c.config), c.length);
  KindCounts counts;
  // An engaged optional means failure. ADD_FAILURE does not leave the test, so the counts can
  // still be printed and the check on the applied share still runs. When the sequence fails early,
  // that check may fail too, because the operations after the failing step were never tried; the
  // report is then the message to read first.
  if (const auto report = run_and_report(c.mesh, c.config, sequence, counts)) {
    ADD_FAILURE() << *report;
  }
  // The counts are printed for passing cases as well, which shows how a change to the weights or
  // to the library's checks shifts the balance between applied and refused operations of each
  // kind.
  if (verbose()) {
    std::cout << c.name << "\n" << counts.to_string();
  }
  // A sequence that applies next to nothing proves nothing.
  EXPECT_GT(counts.total_applied(), c.length / 5) << counts.to_string();
}

// Value initialisation takes the defaults of StressConfig: no stores, no constraints, border rule
// none, constraint seed 0.
StressConfig plain() { return {}; }
// The values go by position: stores, constrained, border_rule, constraint_seed. The first two are
// both bool, so swapping those fields in StressConfig would still compile here and turn this into
// a constrained run without stores.
StressConfig with_stores() { return {true, false, BorderConstraint::none, 0}; }
// The parameters do not follow the order of the fields: `stores` comes last here but first in the
// struct, so that callers can leave it out. The seed fixes the immuable and forbidden elements,
// not the operations. A recorded sequence therefore has to be kept together with its constraint
// seed, because with other constraints the checks refuse other operations and the mesh takes a
// different course.
StressConfig constrained(BorderConstraint rule, unsigned seed, bool stores = false) {
  return {stores, true, rule, seed};
}

// The rows cover both shapes without constraints, with the stores, and under each of the three
// border rules; the last row repeats the plain configuration on a larger mesh with a shorter
// sequence. The constrained rows use the same number for the constraints and for the operations. A
// test is selected by a name such as
// Seeds/StressTest.InvariantsHoldAfterEveryOperation/cube_plain_1. Editing the weights or
// clean_period of a mix changes what these seeds draw, so a row then exercises a different
// sequence under its old name.
INSTANTIATE_TEST_SUITE_P(
    Seeds, StressTest,
    ::testing::Values(StressCase{"cube_plain_1", "cube_1e3", plain(), 1, 3000},
                      StressCase{"cube_plain_2", "cube_1e3", plain(), 2, 3000},
                      StressCase{"lshape_plain_3", "lshape_1e3", plain(), 3, 3000},
                      StressCase{"lshape_plain_4", "lshape_1e3", plain(), 4, 3000},
                      StressCase{"cube_stores_5", "cube_1e3", with_stores(), 5, 2000},
                      StressCase{"lshape_stores_6", "lshape_1e3", with_stores(), 6, 2000},
                      StressCase{"cube_fixed_7", "cube_1e3",
                                 constrained(BorderConstraint::fixed, 7), 7, 2000},
                      StressCase{"lshape_planar_8", "lshape_1e3",
                                 constrained(BorderConstraint::planar, 8), 8, 2000},
                      StressCase{"cube_free_9", "cube_1e3",
                                 constrained(BorderConstraint::none, 9, true), 9, 2000},
                      StressCase{"lshape_1e4_plain_10", "lshape_1e4", plain(), 10, 800}),
    [](const auto& info) { return std::string{info.param.name}; });

// ---- Regressions: shortest failing sequences found by the seeds, the soak and the fuzzer ----

void expect_sequence_passes(const std::string& mesh_name, const StressConfig& config,
                            const Sequence& sequence) {
  // Runs a recorded sequence through the same path as the seeded cases. The counts are needed for
  // the call but are not looked at: no share of applied operations is required, and an operation
  // that the library's checks refuse counts as a pass. That matters for sequences whose last
  // operation ought to be refused.
  KindCounts counts;
  // The default limit of 2000 replays applies, so a sequence that fails again is shrunk once more
  // before anything is reported. A failing regression can thus take far longer than a passing one,
  // and the sequence it prints may be shorter than the one listed.
  if (const auto report = run_and_report(mesh_name, config, sequence, counts)) {
    ADD_FAILURE() << *report;
  }
}

// The sequences below are literal, so they do not depend on generate_sequence or on the weights of
// a mix. They do depend on how the harness reads the raw numbers and on the mesh files. The first
// record has element 309233189: in a mesh of 1000 tetrahedra the search for an active one would
// start at index 189, in a mesh of 1001 somewhere else. A change to that reading, or to the test
// mesh, leaves these tests running but on other operations than the ones recorded.
TEST(StressRegression, CollapseAfterSplitsWithStores) {
  // The 48 operations must stay in this order, since each one picks its element from the mesh the
  // earlier ones left. The stores have to be on: the list holds insert_on_edge, which needs the
  // edge store. The single clean, the 38th record, renumbers the mesh, so taking it out would send
  // the ten operations after it to other elements. The list ends on a collapse_edge.
  expect_sequence_passes("cube_1e3", with_stores(), {
    {OperationKind::split_facet, 309233189u, 3905352296u, 3898941974u},
    {OperationKind::split_split_collapse, 1324057569u, 2131782876u, 1242932570u},
    {OperationKind::collapse_edge, 2345219103u, 981703801u, 303054521u},
    {OperationKind::insert_on_edge, 883052681u, 2440332971u, 16654667u},
    {OperationKind::collapse_edge, 774887249u, 1699226971u, 3515712377u},
    {OperationKind::swap_facet, 490116621u, 1040833036u, 3817751539u},
    {OperationKind::split_collapse_edge, 1502472946u, 2582631191u, 951116641u},
    {OperationKind::split_split_collapse, 982379364u, 2064517617u, 4164414266u},
    {OperationKind::split_edge, 2973472685u, 2094946498u, 1908245496u},
    {OperationKind::split_tetrahedron, 1199720825u, 3343860767u, 572452420u},
    {OperationKind::split_tetrahedron, 851987256u, 3898736202u, 1428455579u},
    {OperationKind::insert_on_edge, 1992177939u, 420714463u, 1643390189u},
    {OperationKind::swap_edge, 3407512376u, 1735916227u, 3738136384u},
    {OperationKind::collapse_edge, 3559855476u, 3132141270u, 941500463u},
    {OperationKind::split_collapse_facet, 3468237658u, 1602670952u, 3146187197u},
    {OperationKind::insert_in_tetrahedron, 2133903789u, 2086335396u, 3856639412u},
    {OperationKind::swap_facet, 1504682229u, 1152852061u, 3781470369u},
    {OperationKind::split_facet, 358266031u, 960622374u, 1279818293u},
    {OperationKind::split_collapse_edge, 4142272712u, 1041081546u, 874659718u},
    {OperationKind::swap_edge, 1864994284u, 1647122910u, 3826765354u},
    {OperationKind::split_tetrahedron, 2933638911u, 982649599u, 242266175u},
    {OperationKind::split_facet, 207428609u, 2313699042u, 3397277455u},
    {OperationKind::collapse_edge, 3508178487u, 1918584724u, 844501322u},
    {OperationKind::split_split_collapse, 311437465u, 535293147u, 4178551100u},
    {OperationKind::split_collapse_edge, 1965765286u, 487943512u, 126344084u},
    {OperationKind::collapse_edge, 2142191749u, 273770704u, 4039554271u},
    {OperationKind::swap_edge, 1490869821u, 149690857u, 716051217u},
    {OperationKind::insert_in_tetrahedron, 1873204106u, 2532122570u, 3768180829u},
    {OperationKind::split_tetrahedron, 1916859422u, 2172063114u, 617241563u},
    {OperationKind::split_tetrahedron, 739088217u, 2036000314u, 602373095u},
    {OperationKind::split_collapse_edge, 1252443147u, 2719562615u, 3117980239u},
    {OperationKind::split_collapse_facet, 193187608u, 308542434u, 4060773808u},
    {OperationKind::swap_edge, 2160409690u, 3282383543u, 3965846800u},
    {OperationKind::split_tetrahedron, 270245195u, 3815049293u, 40725379u},
    {OperationKind::collapse_edge, 2045587950u, 1344887656u, 2931212269u},
    {OperationKind::collapse_edge, 50584220u, 1720806059u, 345876960u},
    {OperationKind::insert_on_facet, 2141039647u, 1185166479u, 503016043u},
    {OperationKind::clean, 4246673377u, 723079628u, 2436863569u},
    {OperationKind::split_facet, 384317216u, 1366652966u, 131327186u},
    {OperationKind::split_edge, 2715247685u, 2143420986u, 2542942211u},
    {OperationKind::split_split_collapse, 561043448u, 1543424730u, 520955813u},
    {OperationKind::split_edge, 4041859863u, 1890882293u, 914080145u},
    {OperationKind::split_facet, 4059431354u, 1190022064u, 1891847755u},
    {OperationKind::swap_edge, 2917385169u, 4246769701u, 4178686824u},
    {OperationKind::split_collapse_edge, 3492909734u, 1861389870u, 3183195783u},
    {OperationKind::split_tetrahedron, 602385311u, 1625713658u, 689425190u},
    {OperationKind::insert_on_edge, 1933699806u, 2889235905u, 3917340819u},
    {OperationKind::collapse_edge, 1237995026u, 2679092873u, 2782093941u}
  });
}

// The constraint seed 1006 belongs to the sequence as much as the numbers do. In the soak this
// seed selects rotation entry 4 (1006 % 6), which is this same mesh under the planar rule, with
// the constraint seed set to the same value.
TEST(StressRegression, ConstrainedSplitSplitCollapseUnderPlanarBorder) {
  // The constraints are drawn at the start and again after each of the three cleans among these
  // 135 operations. A clean here thus does two things for the operations behind it: it renumbers
  // the elements they pick, and it changes which of them are immuable or forbidden. Removing one,
  // or changing the seed, alters both what is attempted and what is refused from that point on.
  expect_sequence_passes("cube_1e3", constrained(BorderConstraint::planar, 1006), {
    {OperationKind::constrained_swap_edge, 3251094304u, 746312952u, 3665321742u},
    {OperationKind::constrained_swap_edge, 1130610351u, 983204671u, 1444768443u},
    {OperationKind::constrained_split_split_collapse, 1433378046u, 4212197100u, 484470835u},
    {OperationKind::constrained_split_split_collapse, 2117340480u, 3508033782u, 1544156799u},
    {OperationKind::split_tetrahedron, 2898871966u, 3591338234u, 1254324594u},
    {OperationKind::move_point, 1253793747u, 2252632350u, 3960773263u},
    {OperationKind::constrained_swap_edge, 4281610796u, 3281337049u, 551953438u},
    {OperationKind::split_tetrahedron, 683724667u, 2322108950u, 1014472035u},
    {OperationKind::constrained_swap_edge, 1584761430u, 3623253201u, 1975963756u},
    {OperationKind::constrained_split_collapse_edge, 2235848540u, 1514773913u, 2240067510u},
    {OperationKind::split_facet, 981844799u, 4196325546u, 245835777u},
    {OperationKind::split_tetrahedron, 3199798629u, 1021222941u, 1750324852u},
    {OperationKind::constrained_split_split_collapse, 4174831039u, 597156109u, 4034023378u},
    {OperationKind::constrained_split_split_collapse, 3520463452u, 43713560u, 2942263882u},
    {OperationKind::constrained_split_collapse_edge, 595410370u, 2576698233u, 669730133u},
    {OperationKind::constrained_swap_edge, 279928334u, 2855973095u, 2769623861u},
    {OperationKind::move_point, 3262416348u, 4058400196u, 2075492894u},
    {OperationKind::split_tetrahedron, 2824547858u, 1191988778u, 2388958012u},
    {OperationKind::split_edge, 1928035853u, 47309233u, 2242366543u},
    {OperationKind::split_facet, 53583216u, 4115513121u, 2750838388u},
    {OperationKind::split_tetrahedron, 4234125894u, 2731524350u, 2006357903u},
    {OperationKind::split_facet, 1019310426u, 704391945u, 120517121u},
    {OperationKind::constrained_collapse_edge, 3621198804u, 4241560715u, 1289130097u},
    {OperationKind::constrained_split_split_collapse, 3141093746u, 1349362655u, 2474521490u},
    {OperationKind::constrained_swap_facet, 363567309u, 1372833027u, 4248197539u},
    {OperationKind::split_tetrahedron, 3467323140u, 371666835u, 3783599294u},
    {OperationKind::split_tetrahedron, 3688664787u, 296506255u, 2443458477u},
    {OperationKind::constrained_swap_edge, 881026005u, 2388311009u, 1555691869u},
    {OperationKind::constrained_split_split_collapse, 2797874899u, 3884444281u, 3353966578u},
    {OperationKind::constrained_swap_facet, 2365096776u, 320721262u, 788396095u},
    {OperationKind::split_tetrahedron, 2165192876u, 2186990734u, 839745646u},
    {OperationKind::split_facet, 3688951595u, 1524611303u, 1057419158u},
    {OperationKind::constrained_split_collapse_edge, 3780632610u, 2497692617u, 2282641539u},
    {OperationKind::split_tetrahedron, 85868311u, 2850362621u, 3821260828u},
    {OperationKind::split_tetrahedron, 2999996738u, 897795464u, 4051433626u},
    {OperationKind::constrained_swap_edge, 108305069u, 390538156u, 1496677910u},
    {OperationKind::split_edge, 80991508u, 3259052009u, 3731300555u},
    {OperationKind::clean, 62309918u, 3709822499u, 2574691796u},
    {OperationKind::split_facet, 728532214u, 3389753482u, 1832299003u},
    {OperationKind::split_edge, 3306914327u, 1337518010u, 1387826015u},
    {OperationKind::constrained_split_collapse_facet, 2400146289u, 3935117858u, 2830423736u},
    {OperationKind::constrained_split_collapse_edge, 779572049u, 1782089526u, 1915893004u},
    {OperationKind::split_edge, 1029536234u, 792094876u, 3193566560u},
    {OperationKind::constrained_split_collapse_facet, 1949906148u, 160398468u, 1890221208u},
    {OperationKind::split_facet, 3085911793u, 1770124150u, 4286747412u},
    {OperationKind::constrained_split_collapse_edge, 147452616u, 1851616287u, 3860824427u},
    {OperationKind::constrained_collapse_edge, 693488560u, 2348484642u, 2953578307u},
    {OperationKind::constrained_split_split_collapse, 1927414447u, 911774970u, 358958490u},
    {OperationKind::constrained_swap_facet, 2602715523u, 1512251364u, 3968691069u},
    {OperationKind::split_facet, 2968592u, 3855869475u, 2199172452u},
    {OperationKind::constrained_split_collapse_facet, 2415653239u, 3250972842u, 1639402376u},
    {OperationKind::constrained_split_collapse_facet, 3863259734u, 1006718276u, 652187290u},
    {OperationKind::split_edge, 1616447122u, 1212155058u, 475684918u},
    {OperationKind::constrained_split_split_collapse, 4167991388u, 1752710334u, 4194539708u},
    {OperationKind::split_edge, 3284047694u, 3514078240u, 3127644463u},
    {OperationKind::split_tetrahedron, 842560755u, 2192339164u, 2460405873u},
    {OperationKind::constrained_split_split_collapse, 3104220758u, 378963810u, 1268826729u},
    {OperationKind::split_tetrahedron, 3659574842u, 75193592u, 1505569960u},
    {OperationKind::split_tetrahedron, 970332072u, 1479769135u, 1092394646u},
    {OperationKind::constrained_collapse_edge, 2349125402u, 1628169681u, 1956039457u},
    {OperationKind::constrained_collapse_edge, 2566973428u, 2836150175u, 2950442340u},
    {OperationKind::split_edge, 77001064u, 3805318922u, 1559315369u},
    {OperationKind::split_tetrahedron, 3079418863u, 165545009u, 1310158772u},
    {OperationKind::constrained_swap_edge, 2088636166u, 3074834845u, 4112435348u},
    {OperationKind::constrained_swap_edge, 4009032081u, 761142751u, 2146916257u},
    {OperationKind::constrained_collapse_edge, 1095461753u, 1000299499u, 1724128089u},
    {OperationKind::split_edge, 573009651u, 358523088u, 3728369887u},
    {OperationKind::clean, 4186326094u, 879635010u, 1086064459u},
    {OperationKind::constrained_swap_facet, 861084330u, 3827155157u, 2985508333u},
    {OperationKind::constrained_split_collapse_facet, 2081301257u, 2727725276u, 1679652502u},
    {OperationKind::split_facet, 1748488193u, 1726889197u, 2467729582u},
    {OperationKind::constrained_split_collapse_facet, 452958753u, 906864884u, 293027566u},
    {OperationKind::split_edge, 3771516481u, 1417669821u, 1735452324u},
    {OperationKind::split_facet, 2094273978u, 1507152208u, 2120983424u},
    {OperationKind::constrained_split_collapse_edge, 3535062789u, 2189422656u, 1687117835u},
    {OperationKind::split_tetrahedron, 2834525913u, 2851504761u, 2558913654u},
    {OperationKind::constrained_swap_facet, 3852448929u, 4206556544u, 1250993984u},
    {OperationKind::split_tetrahedron, 2950875342u, 1138170607u, 3542580694u},
    {OperationKind::constrained_swap_edge, 1201280540u, 2463388630u, 2787303409u},
    {OperationKind::constrained_collapse_edge, 1190356142u, 2104680790u, 2637584868u},
    {OperationKind::split_tetrahedron, 1021815656u, 364865451u, 1616068377u},
    {OperationKind::constrained_swap_edge, 36118302u, 389638636u, 1304937327u},
    {OperationKind::constrained_split_collapse_edge, 311368581u, 2853822144u, 1324551298u},
    {OperationKind::split_edge, 1358681610u, 630361771u, 4114011624u},
    {OperationKind::constrained_swap_edge, 1331800765u, 84889922u, 3724366814u},
    {OperationKind::constrained_collapse_edge, 2740179681u, 1817360826u, 693047641u},
    {OperationKind::constrained_collapse_edge, 3591416614u, 2166922364u, 3193462043u},
    {OperationKind::split_tetrahedron, 4201395511u, 3367882768u, 1854553867u},
    {OperationKind::split_edge, 1343549594u, 3974407928u, 1010136828u},
    {OperationKind::split_tetrahedron, 311576472u, 2884095348u, 2328791586u},
    {OperationKind::split_tetrahedron, 1932295717u, 880278279u, 3290407529u},
    {OperationKind::constrained_split_split_collapse, 1559371543u, 1221381605u, 838291785u},
    {OperationKind::constrained_split_collapse_edge, 3082463385u, 832025618u, 1096342737u},
    {OperationKind::constrained_split_split_collapse, 1511609089u, 30924208u, 3893815089u},
    {OperationKind::constrained_collapse_edge, 166172268u, 417713430u, 2726009029u},
    {OperationKind::constrained_collapse_edge, 2761777047u, 305906995u, 1429386309u},
    {OperationKind::split_facet, 1851494191u, 1521580137u, 2718104213u},
    {OperationKind::split_edge, 64011636u, 2257942475u, 4099899400u},
    {OperationKind::split_facet, 3451886221u, 3624237290u, 1537853816u},
    {OperationKind::split_tetrahedron, 1604017312u, 4126373533u, 4170981122u},
    {OperationKind::constrained_split_collapse_edge, 2142818619u, 176052805u, 3303094165u},
    {OperationKind::split_tetrahedron, 1325050481u, 2703839186u, 3717738505u},
    {OperationKind::constrained_split_collapse_edge, 1971857645u, 4079194311u, 712019665u},
    {OperationKind::constrained_swap_edge, 2882479777u, 4003219577u, 390182556u},
    {OperationKind::constrained_split_split_collapse, 896922124u, 1587441144u, 172041537u},
    {OperationKind::constrained_split_split_collapse, 1853244707u, 3216649959u, 2709407576u},
    {OperationKind::split_tetrahedron, 1523224443u, 4152575982u, 2209481347u},
    {OperationKind::split_tetrahedron, 770017351u, 1394935498u, 1213981731u},
    {OperationKind::split_edge, 1324966996u, 2256615740u, 4069772779u},
    {OperationKind::constrained_split_collapse_facet, 756735893u, 3999536595u, 3243049915u},
    {OperationKind::constrained_split_collapse_edge, 212680813u, 2763096246u, 1486335551u},
    {OperationKind::constrained_split_split_collapse, 916495600u, 4054264635u, 3467026323u},
    {OperationKind::constrained_swap_facet, 3301452341u, 522080059u, 822561140u},
    {OperationKind::constrained_swap_edge, 2535326563u, 1333664981u, 1361707371u},
    {OperationKind::constrained_collapse_edge, 2955868574u, 943071023u, 226880961u},
    {OperationKind::clean, 2201060070u, 2215053306u, 788070962u},
    {OperationKind::split_tetrahedron, 2077003217u, 2178166620u, 2935817474u},
    {OperationKind::split_edge, 2603242004u, 1082045771u, 1467094272u},
    {OperationKind::constrained_split_split_collapse, 4260032569u, 2924793493u, 3636053117u},
    {OperationKind::split_tetrahedron, 1142912651u, 2317355848u, 4137269585u},
    {OperationKind::constrained_swap_facet, 1951310067u, 1783336302u, 2267323051u},
    {OperationKind::split_tetrahedron, 3331281876u, 2817811431u, 173006599u},
    {OperationKind::split_tetrahedron, 1223752198u, 1636003736u, 2099733467u},
    {OperationKind::constrained_split_split_collapse, 1958830664u, 1732607926u, 988769261u},
    {OperationKind::constrained_swap_edge, 1491600477u, 1749804366u, 811049878u},
    {OperationKind::constrained_split_split_collapse, 1516022447u, 2866428975u, 3315337277u},
    {OperationKind::split_facet, 3644943085u, 1275995227u, 2985751925u},
    {OperationKind::split_edge, 777885901u, 2705396957u, 76204535u},
    {OperationKind::constrained_split_split_collapse, 1632272081u, 32610605u, 1198724089u},
    {OperationKind::constrained_split_collapse_edge, 3510423377u, 1407981176u, 231697073u},
    {OperationKind::split_tetrahedron, 920980756u, 3917700660u, 1470169262u},
    {OperationKind::constrained_split_collapse_edge, 3369748349u, 3614349202u, 2356882668u},
    {OperationKind::constrained_split_collapse_edge, 2700270350u, 248340833u, 910970040u},
    {OperationKind::split_facet, 3432242477u, 1458543538u, 2633021578u},
    {OperationKind::constrained_split_split_collapse, 2656409388u, 2540287430u, 305526210u}
  });
}

// A swap of a border edge closes the border gap of its open ring with the edge joining the two
// ring ends; where that edge existed already the new tetrahedra met the old ones along it.
TEST(StressRegression, SwapOfABorderEdgeMustNotDuplicateTheEdgeAcrossTheGap) {
  // The list ends on a swap_edge, and the 210 operations before it give the mesh that this swap
  // meets. The last of the five cleans comes only seven operations from the end, so the indices
  // used by the swap are those of the compacted mesh plus what six operations added. The run has
  // no constraint modifier, so no border rule stands in the way of changing border edges. The test
  // passes whether the library refuses the swap or carries it out with all invariants kept.
  expect_sequence_passes("cube_1e3", with_stores(), {
    {OperationKind::split_collapse_facet, 1516217594u, 3704859302u, 3510420164u},
    {OperationKind::move_point, 3682816689u, 2797256984u, 2075224627u},
    {OperationKind::split_tetrahedron, 1283667683u, 3237147386u, 968069364u},
    {OperationKind::collapse_edge, 2742551590u, 2313498359u, 3907545593u},
    {OperationKind::split_collapse_edge, 1663996827u, 4126329470u, 4148022409u},
    {OperationKind::collapse_edge, 199622622u, 4067369151u, 189429306u},
    {OperationKind::collapse_edge, 204999841u, 2938971989u, 1389044606u},
    {OperationKind::split_collapse_facet, 4083122903u, 36663399u, 2605221158u},
    {OperationKind::swap_edge, 1640344348u, 1337589054u, 2474323419u},
    {OperationKind::split_collapse_facet, 513650514u, 613058464u, 2458303540u},
    {OperationKind::swap_facet, 3668766569u, 3327462987u, 1973243534u},
    {OperationKind::split_tetrahedron, 3936176196u, 3228782904u, 1729706578u},
    {OperationKind::split_collapse_facet, 2016885431u, 3407184171u, 663756986u},
    {OperationKind::move_point, 1184276248u, 1666997094u, 912035179u},
    {OperationKind::swap_facet, 1956052551u, 21699555u, 2618185760u},
    {OperationKind::insert_on_facet, 2192068140u, 3853527895u, 3659075458u},
    {OperationKind::split_tetrahedron, 57508787u, 1426994289u, 1096662380u},
    {OperationKind::split_collapse_facet, 1628901347u, 3792593567u, 1199880786u},
    {OperationKind::insert_on_edge, 2487260086u, 2063593684u, 275626625u},
    {OperationKind::split_collapse_edge, 2326495676u, 3312413071u, 473428915u},
    {OperationKind::split_facet, 273490576u, 1502473154u, 618331732u},
    {OperationKind::swap_facet, 983971954u, 1615421207u, 2637657558u},
    {OperationKind::split_collapse_edge, 4193563882u, 1777704347u, 3626250059u},
    {OperationKind::collapse_edge, 58696247u, 3215902128u, 3652202687u},
    {OperationKind::swap_edge, 2016617635u, 1223214783u, 748820108u},
    {OperationKind::split_split_collapse, 3646088846u, 673486185u, 3252583313u},
    {OperationKind::split_edge, 3722151485u, 213217435u, 773564181u},
    {OperationKind::collapse_edge, 2979881942u, 2543040035u, 431624724u},
    {OperationKind::split_split_collapse, 3754722247u, 3001930027u, 235791562u},
    {OperationKind::swap_edge, 3957634429u, 2124917730u, 3563073968u},
    {OperationKind::split_edge, 389882097u, 3448702192u, 3393084405u},
    {OperationKind::split_tetrahedron, 3556684254u, 4230584862u, 71532645u},
    {OperationKind::swap_facet, 2821154622u, 1138089636u, 1861370981u},
    {OperationKind::split_split_collapse, 833173107u, 2089227582u, 630664090u},
    {OperationKind::split_collapse_edge, 774962781u, 666471709u, 2084932129u},
    {OperationKind::split_collapse_edge, 4056111003u, 3405808806u, 1111378435u},
    {OperationKind::swap_facet, 2481863561u, 3310200259u, 1559489487u},
    {OperationKind::split_collapse_edge, 3837673239u, 2830894447u, 2052344877u},
    {OperationKind::insert_on_edge, 1632225908u, 1414026036u, 1027249638u},
    {OperationKind::split_edge, 2075135275u, 1340064731u, 1475657010u},
    {OperationKind::swap_edge, 1731368759u, 2125470799u, 3141375826u},
    {OperationKind::split_facet, 367220761u, 4061718539u, 3082556097u},
    {OperationKind::split_split_collapse, 3143343264u, 2771902910u, 909639566u},
    {OperationKind::insert_on_edge, 2070773865u, 582859834u, 4018260939u},
    {OperationKind::collapse_edge, 2908478728u, 3707494874u, 2826584631u},
    {OperationKind::split_collapse_edge, 4294793656u, 4227340000u, 4281049505u},
    {OperationKind::insert_in_tetrahedron, 1290529762u, 363417977u, 3098961461u},
    {OperationKind::collapse_edge, 1598252235u, 4152716000u, 1288986989u},
    {OperationKind::split_edge, 2947850267u, 1617781133u, 1990003813u},
    {OperationKind::split_edge, 1649422935u, 386052694u, 3765878124u},
    {OperationKind::move_point, 2519703702u, 1430220647u, 2609887514u},
    {OperationKind::split_tetrahedron, 3968819674u, 1489306714u, 1811025252u},
    {OperationKind::collapse_edge, 3035435222u, 404490516u, 744930058u},
    {OperationKind::split_edge, 705269735u, 499538330u, 1219713583u},
    {OperationKind::insert_on_edge, 4088365861u, 183729111u, 3108156571u},
    {OperationKind::insert_on_edge, 182094006u, 2813989723u, 401266655u},
    {OperationKind::split_tetrahedron, 3931500828u, 1121274587u, 2548823388u},
    {OperationKind::split_edge, 2156923163u, 520683212u, 910308427u},
    {OperationKind::insert_on_edge, 2795420091u, 1211024543u, 554385784u},
    {OperationKind::swap_facet, 359364671u, 872152u, 4259175908u},
    {OperationKind::insert_on_facet, 4086995770u, 294561751u, 2506730425u},
    {OperationKind::move_point, 3583417874u, 2970949485u, 3378657793u},
    {OperationKind::split_tetrahedron, 4236301601u, 1939284334u, 583727356u},
    {OperationKind::swap_edge, 563676111u, 3412803416u, 1719440396u},
    {OperationKind::collapse_edge, 1690285830u, 2524379954u, 4053793408u},
    {OperationKind::split_facet, 1031760738u, 2171255975u, 745047178u},
    {OperationKind::collapse_edge, 3947617127u, 3435989285u, 3018719563u},
    {OperationKind::insert_in_tetrahedron, 225451479u, 2937329239u, 582008606u},
    {OperationKind::swap_facet, 3013717158u, 1161267706u, 97292148u},
    {OperationKind::split_facet, 1812017913u, 464317053u, 858576964u},
    {OperationKind::split_edge, 1509610395u, 2398949854u, 933026088u},
    {OperationKind::split_split_collapse, 3141002323u, 363297956u, 2668311405u},
    {OperationKind::split_collapse_facet, 1907518007u, 1663425868u, 1588971451u},
    {OperationKind::swap_facet, 3879794921u, 3857918777u, 2203783056u},
    {OperationKind::collapse_edge, 1184116944u, 2107161813u, 1993743093u},
    {OperationKind::split_collapse_edge, 3735674045u, 1897421145u, 2909109813u},
    {OperationKind::move_point, 1385925899u, 3509951736u, 1087463287u},
    {OperationKind::clean, 1860165365u, 916444102u, 1144123093u},
    {OperationKind::split_facet, 434696058u, 4151205984u, 1952149419u},
    {OperationKind::split_split_collapse, 987980742u, 261890315u, 2163930704u},
    {OperationKind::swap_edge, 1951892265u, 2397552273u, 45089055u},
    {OperationKind::insert_in_tetrahedron, 2473568277u, 1661119294u, 533495454u},
    {OperationKind::insert_in_tetrahedron, 2305606422u, 2781816651u, 732891385u},
    {OperationKind::split_tetrahedron, 3817105026u, 461837631u, 2270160894u},
    {OperationKind::insert_on_facet, 2511336956u, 3753460329u, 2617788250u},
    {OperationKind::collapse_edge, 3512982821u, 2957131362u, 1663127644u},
    {OperationKind::split_collapse_edge, 3306703230u, 552680212u, 1579750729u},
    {OperationKind::insert_on_edge, 4125212821u, 2208746435u, 3668442689u},
    {OperationKind::split_facet, 1338662032u, 1096256505u, 2473033827u},
    {OperationKind::split_edge, 1365647885u, 3453322383u, 3145224224u},
    {OperationKind::collapse_edge, 2882590681u, 1570994842u, 1351969172u},
    {OperationKind::swap_edge, 2623859928u, 2233231736u, 675523319u},
    {OperationKind::split_collapse_edge, 1528536385u, 3487583945u, 3202006334u},
    {OperationKind::split_split_collapse, 3899750870u, 1579634869u, 4114773077u},
    {OperationKind::swap_facet, 3538475990u, 3047991485u, 1091938356u},
    {OperationKind::clean, 591403643u, 3637319122u, 3354620470u},
    {OperationKind::split_tetrahedron, 428969055u, 921645468u, 3083931556u},
    {OperationKind::insert_in_tetrahedron, 1303043600u, 2581855177u, 915282318u},
    {OperationKind::split_tetrahedron, 3365889960u, 455458315u, 2318792186u},
    {OperationKind::split_tetrahedron, 3875135787u, 3225641883u, 2485631126u},
    {OperationKind::split_collapse_edge, 2346663507u, 1240280386u, 3676891480u},
    {OperationKind::swap_edge, 2374267316u, 278970641u, 1518913123u},
    {OperationKind::split_collapse_edge, 3371969313u, 874172741u, 1827959159u},
    {OperationKind::split_collapse_edge, 171965051u, 4254503706u, 3117368313u},
    {OperationKind::split_edge, 4274195837u, 883136326u, 2317582094u},
    {OperationKind::collapse_edge, 945454722u, 4098808081u, 1496854266u},
    {OperationKind::split_facet, 3134483391u, 4212731853u, 816400945u},
    {OperationKind::split_facet, 2026856051u, 1749265665u, 2094828344u},
    {OperationKind::collapse_edge, 1595805321u, 1031703711u, 3292652359u},
    {OperationKind::split_edge, 138611898u, 3096869251u, 3942375957u},
    {OperationKind::split_tetrahedron, 1017056650u, 2778462104u, 1820836128u},
    {OperationKind::split_tetrahedron, 3725465798u, 3041615432u, 1943325925u},
    {OperationKind::split_edge, 2469089593u, 381746587u, 3619299263u},
    {OperationKind::split_edge, 2215907742u, 1315752732u, 1319751104u},
    {OperationKind::split_split_collapse, 383576157u, 4020081923u, 2887462478u},
    {OperationKind::split_edge, 1609283378u, 4180092844u, 2396619561u},
    {OperationKind::split_tetrahedron, 1115365705u, 4046464436u, 1911420818u},
    {OperationKind::insert_on_facet, 1908035873u, 784327013u, 3880621091u},
    {OperationKind::split_collapse_facet, 496772063u, 1428759668u, 545423848u},
    {OperationKind::split_edge, 1395930178u, 3724009629u, 761276978u},
    {OperationKind::split_facet, 1980802255u, 3437928507u, 1281353441u},
    {OperationKind::split_collapse_facet, 2642587822u, 1010264480u, 2366042003u},
    {OperationKind::split_split_collapse, 2511115544u, 395479164u, 2685844699u},
    {OperationKind::swap_facet, 2156716175u, 3716927717u, 3794834217u},
    {OperationKind::insert_in_tetrahedron, 233335577u, 2928914632u, 3086271014u},
    {OperationKind::clean, 3353789436u, 1233864013u, 1635799184u},
    {OperationKind::split_edge, 900667098u, 1396517390u, 349891364u},
    {OperationKind::split_tetrahedron, 2724232283u, 931703553u, 1460456073u},
    {OperationKind::insert_on_facet, 4121097038u, 976682124u, 3500545948u},
    {OperationKind::split_tetrahedron, 2421179059u, 2910699834u, 3786293517u},
    {OperationKind::swap_facet, 2835539897u, 1323355798u, 2439425066u},
    {OperationKind::insert_in_tetrahedron, 2843948925u, 3141993600u, 2828958977u},
    {OperationKind::swap_facet, 3645004101u, 4770340u, 1704257465u},
    {OperationKind::split_split_collapse, 2882920491u, 2559072585u, 2958082919u},
    {OperationKind::swap_facet, 1933547769u, 2597031043u, 807897180u},
    {OperationKind::split_split_collapse, 2575175802u, 1874318427u, 2187543671u},
    {OperationKind::split_collapse_facet, 454439096u, 4038697146u, 84855566u},
    {OperationKind::split_collapse_facet, 1572000683u, 2805813364u, 2126240581u},
    {OperationKind::split_facet, 804774749u, 957852995u, 824796433u},
    {OperationKind::split_tetrahedron, 2708696008u, 360534721u, 536721225u},
    {OperationKind::insert_on_edge, 3821112725u, 1585040239u, 4242814419u},
    {OperationKind::split_tetrahedron, 3864879672u, 1906373244u, 4211191201u},
    {OperationKind::insert_on_facet, 1944235620u, 1343319567u, 3637721374u},
    {OperationKind::split_edge, 3077829668u, 864247184u, 3790373192u},
    {OperationKind::split_facet, 4153243362u, 1381130524u, 1941612326u},
    {OperationKind::insert_on_facet, 4226699479u, 2521796915u, 2114287292u},
    {OperationKind::swap_facet, 855388887u, 856395619u, 2011455839u},
    {OperationKind::split_collapse_facet, 1121386627u, 3634380907u, 3002658164u},
    {OperationKind::collapse_edge, 389698123u, 3966651808u, 1200017724u},
    {OperationKind::split_collapse_edge, 337399244u, 1085083522u, 1036996471u},
    {OperationKind::split_collapse_facet, 403142487u, 1594631341u, 1698925434u},
    {OperationKind::split_collapse_facet, 3009112028u, 3971489664u, 1930184986u},
    {OperationKind::insert_on_facet, 2450945574u, 4023439420u, 2934310208u},
    {OperationKind::split_collapse_facet, 3496519225u, 3329067443u, 2455097741u},
    {OperationKind::split_facet, 490205046u, 3677624357u, 2152058381u},
    {OperationKind::swap_facet, 3475643945u, 4171070626u, 2762447744u},
    {OperationKind::insert_on_facet, 1133944148u, 3433948345u, 520021256u},
    {OperationKind::swap_edge, 3693439581u, 1009130208u, 1822283333u},
    {OperationKind::swap_facet, 3727881945u, 3223795277u, 3161196427u},
    {OperationKind::split_edge, 3324518447u, 1668464111u, 227939238u},
    {OperationKind::insert_on_edge, 2884218723u, 2482367908u, 2205751396u},
    {OperationKind::split_collapse_facet, 255572069u, 86876128u, 4214444908u},
    {OperationKind::split_edge, 4167588586u, 2301509298u, 4083203432u},
    {OperationKind::split_tetrahedron, 3162348374u, 1393307456u, 2000677698u},
    {OperationKind::swap_edge, 567018556u, 2801930871u, 3447420437u},
    {OperationKind::insert_in_tetrahedron, 2752359030u, 1070100872u, 3415226622u},
    {OperationKind::insert_on_edge, 4124324775u, 3259377972u, 2023723040u},
    {OperationKind::split_collapse_facet, 1423014816u, 2375988205u, 4229717438u},
    {OperationKind::split_collapse_edge, 3752946213u, 4071203043u, 3129879087u},
    {OperationKind::clean, 3430228415u, 1963168184u, 1429472951u},
    {OperationKind::split_tetrahedron, 4037629515u, 2553665365u, 3315380020u},
    {OperationKind::split_facet, 1336740756u, 3051990720u, 1798472568u},
    {OperationKind::split_collapse_edge, 2337997050u, 2469369450u, 2332599765u},
    {OperationKind::split_tetrahedron, 233308747u, 23879465u, 2237774831u},
    {OperationKind::insert_on_facet, 4183456672u, 592369051u, 1381075633u},
    {OperationKind::split_tetrahedron, 2255498741u, 2553823475u, 675109128u},
    {OperationKind::insert_on_facet, 1300394229u, 1287784047u, 3934647200u},
    {OperationKind::swap_facet, 771099382u, 1791132354u, 2600261381u},
    {OperationKind::split_edge, 1522367459u, 3780777974u, 3296466653u},
    {OperationKind::swap_edge, 1090515142u, 2142554917u, 2879271905u},
    {OperationKind::split_facet, 609588772u, 559653216u, 1240726380u},
    {OperationKind::split_tetrahedron, 2880130618u, 3269942701u, 2697847292u},
    {OperationKind::insert_on_facet, 2011898367u, 1421022139u, 3013325821u},
    {OperationKind::split_edge, 1163905379u, 2478511929u, 3418476582u},
    {OperationKind::collapse_edge, 507071888u, 3576697789u, 3091405186u},
    {OperationKind::insert_in_tetrahedron, 95250103u, 767623736u, 12235706u},
    {OperationKind::split_edge, 3360637135u, 663129149u, 2524457087u},
    {OperationKind::split_split_collapse, 779008210u, 2203005771u, 2028334880u},
    {OperationKind::collapse_edge, 2565065443u, 2530331246u, 2174056344u},
    {OperationKind::swap_facet, 1120960104u, 1458779882u, 1601266782u},
    {OperationKind::split_edge, 2377294243u, 1623456424u, 2294203238u},
    {OperationKind::split_split_collapse, 2374444210u, 391909492u, 1069991756u},
    {OperationKind::insert_in_tetrahedron, 1909749845u, 2926331791u, 4207002787u},
    {OperationKind::split_tetrahedron, 239723146u, 726788794u, 2021461137u},
    {OperationKind::split_facet, 41560576u, 1772834491u, 4029044432u},
    {OperationKind::split_edge, 4000213578u, 3847464598u, 1648297756u},
    {OperationKind::collapse_edge, 4076771587u, 10635023u, 3367178912u},
    {OperationKind::split_facet, 2193135612u, 3004447737u, 1907573588u},
    {OperationKind::split_facet, 2236402377u, 1169072248u, 3890322032u},
    {OperationKind::swap_facet, 467639558u, 4247801719u, 1775547071u},
    {OperationKind::split_facet, 2004734445u, 2636964185u, 2524838310u},
    {OperationKind::swap_facet, 80090591u, 3815873124u, 2108394698u},
    {OperationKind::split_collapse_edge, 2703153789u, 1966182664u, 3234055948u},
    {OperationKind::clean, 3939214848u, 769707513u, 680429708u},
    {OperationKind::split_split_collapse, 483285792u, 2771634202u, 3350678157u},
    {OperationKind::split_edge, 2117277959u, 1939687330u, 1204696685u},
    {OperationKind::split_split_collapse, 3122736401u, 3488606263u, 4239451933u},
    {OperationKind::insert_on_edge, 3076939429u, 3472619537u, 2277933984u},
    {OperationKind::split_facet, 2277204586u, 710291996u, 2879496594u},
    {OperationKind::insert_in_tetrahedron, 3183647053u, 2267089964u, 2238666228u},
    {OperationKind::swap_edge, 4147593672u, 2119790386u, 1180873172u}
  });
}

// A collapse removes not only the collapsed edge but every edge that only tetrahedra of the
// edge's shell hold: here the edge opposite the collapsed one in a corner tetrahedron whose two
// facets through it lie on the border. The immuable edge (57 0) must not disappear.
TEST(StressRegression, ConstrainedCollapseMustKeepImmuableEdgesOfItsShell) {
  // One operation is enough because the situation is already there in the mesh as loaded. Seed 14
  // is what makes edge (57 0) immuable; no clean comes before the collapse, so those are the
  // vertex indices of the initial mesh. With another seed the edge might not be immuable, and the
  // test would pass without meeting the case it is for. The outcome is right when the collapse is
  // refused, or when it is applied and every immuable edge is still there.
  expect_sequence_passes("cube_1e3", constrained(BorderConstraint::none, 14, true), {
      {OperationKind::constrained_collapse_edge, 3803694068u, 3343197798u, 3343842030u},
  });
}

// A split-collapse takes along the edges of the removed tetrahedra that hold the apex: here the
// immuable edge (31 76) joins e0 to the ring vertex next to the apex, and only the two
// tetrahedra holding the apex held it. It must not disappear.
TEST(StressRegression, ConstrainedSplitCollapseMustKeepImmuableEdgesOfItsShell) {
  // The ninth of these 16 operations is a clean, which renumbers the vertices and has the
  // constraints drawn again. Edge (31 76) is therefore named in the numbering after that clean and
  // comes from the second draw of seed 1073, so both the seed and the clean have to stay. The list
  // ends on two constrained_split_collapse_edge operations. In the soak, seed 1073 selects
  // rotation entry 5 (1073 % 6), the same mesh and configuration as here.
  expect_sequence_passes("lshape_1e3", constrained(BorderConstraint::none, 1073, true), {
    {OperationKind::constrained_collapse_edge, 3452872884u, 2304490722u, 27524646u},
    {OperationKind::constrained_swap_facet, 859609201u, 2235999009u, 1577756901u},
    {OperationKind::constrained_swap_edge, 2280052458u, 1321647787u, 2238675991u},
    {OperationKind::constrained_split_collapse_facet, 2221697324u, 221353475u, 923053331u},
    {OperationKind::constrained_collapse_edge, 2615183711u, 692277256u, 3235232214u},
    {OperationKind::split_facet, 52789341u, 869808110u, 2348489508u},
    {OperationKind::split_facet, 1287102643u, 2688050559u, 2150792235u},
    {OperationKind::split_tetrahedron, 2216807865u, 3610271802u, 2629104831u},
    {OperationKind::clean, 2916869139u, 1823083691u, 814290820u},
    {OperationKind::split_facet, 549406161u, 1625181941u, 455263118u},
    {OperationKind::constrained_split_collapse_facet, 2604021747u, 966283648u, 507625390u},
    {OperationKind::split_edge, 4239429587u, 3922540969u, 3291888799u},
    {OperationKind::split_edge, 3090038757u, 3845729757u, 1738302422u},
    {OperationKind::constrained_split_split_collapse, 674974579u, 1376209094u, 59931868u},
    {OperationKind::constrained_split_collapse_edge, 2562937464u, 2700746870u, 2328168921u},
    {OperationKind::constrained_split_collapse_edge, 3786155070u, 3968995035u, 1007559821u}
  });
}

// ---- Soak ----

TEST(StressSoak, RunsTheRequestedNumberOfOperations) {
  const char* requested = std::getenv("TALVO_SOAK_OPERATIONS");
  // An ordinary test run ends here: GTEST_SKIP returns from the test body, so the code below can
  // rely on a non-null string. Passing a null pointer to strtoull would be undefined behaviour.
  if (requested == nullptr) {
    GTEST_SKIP() << "set TALVO_SOAK_OPERATIONS=N to run N operations";
  }
  // strtoull gives 0 for text that does not begin with a number. The target is then already met,
  // so no sequence is run and the summary shows zeros.
  const std::size_t target = std::strtoull(requested, nullptr, 10);
  const char* first_seed = std::getenv("TALVO_SOAK_FIRST_SEED");
  // The default start of 1000 keeps clear of seeds 1 to 10, which the suite above already covers.
  // Successive soaks need different first seeds to reach new sequences, since the same start and
  // target repeat the same work.
  const unsigned first = first_seed ? static_cast<unsigned>(std::strtoul(first_seed, nullptr, 10))
                                    : 1000;
  // The seed of a sequence modulo 6 picks its entry: 1000 % 6 is 4, so a default soak starts with
  // cube_planar, goes on with lshape_stores_free at 1001 and reaches cube at 1002. Reordering or
  // adding entries changes which mesh and configuration an already reported seed stands for. The
  // zeros given for the seeds are not used: the loop sets the constraint seed itself and seeds the
  // engine from its own counter. Three entries are constrained, one for each border rule.
  const std::array<StressCase, 6> rotation{
      StressCase{"cube", "cube_1e3", plain(), 0, 2000},
      StressCase{"lshape", "lshape_1e3", plain(), 0, 2000},
      StressCase{"cube_stores", "cube_1e3", with_stores(), 0, 2000},
      StressCase{"lshape_fixed", "lshape_1e3", constrained(BorderConstraint::fixed, 0), 0, 2000},
      StressCase{"cube_planar", "cube_1e3", constrained(BorderConstraint::planar, 0), 0, 2000},
      StressCase{"lshape_stores_free", "lshape_1e3",
                 constrained(BorderConstraint::none, 0, true), 0, 2000}};
  // steady_clock does not jump when the system time is adjusted, which matters for a run that may
  // last hours.
  const auto start = std::chrono::steady_clock::now();
  KindCounts counts;
  std::size_t attempted = 0;
  std::size_t nb_failures = 0;
  // The target is compared between sequences and not within one, so the run goes up to the next
  // multiple of 2000: a target of 5000 runs three sequences and attempts 6000 operations, and a
  // target of 1 still runs a full sequence. Each seed is used once, in increasing order.
  for (unsigned seed = first; attempted < target; ++seed) {
    // This is a copy, because the constraint seed is set in it while the rotation stays constant
    // for later rounds.
    StressCase c = rotation[seed % rotation.size()];
    // Without this, each constrained entry would meet the same immuable and forbidden elements in
    // every round and only the operations would vary. For entries without constraints the value
    // has no effect.
    c.config.constraint_seed = seed;
    // Each sequence gets its own engine, so a failure can be repeated without the sequences that
    // came before it. Setting TALVO_SOAK_FIRST_SEED to the reported seed and TALVO_SOAK_OPERATIONS
    // to 1 runs exactly that sequence: seed 1037 gives entry 5 (1037 % 6) and the same operations
    // and constraints as in the long run.
    std::mt19937 rng{seed};
    const Sequence sequence = generate_sequence(rng, mix_for(c.config), c.length);
    // The whole length is added before the run, so the loop moves towards its target even when
    // sequences fail early. After a failure this total includes operations behind the failing step
    // that were never tried, so attempted minus applied is not the number of refusals.
    attempted += sequence.size();
    // A soak keeps going after a failure: a short shrink is enough to classify it.
    if (const auto report = run_and_report(c.mesh, c.config, sequence, counts, 150)) {
      // This counts sequences and not broken invariants: a replay reports its first failure only,
      // so a sequence adds at most one.
      ++nb_failures;
      // The entry name and the seed are both in the message because no SCOPED_TRACE is set in this
      // loop. The failure is recorded without leaving the test, so the remaining seeds and the
      // summary still follow.
      ADD_FAILURE() << c.name << " seed " << seed << ": " << *report;
    }
  }
  // The time covers everything since the loop began, including the first reading of each mesh and
  // up to 150 replays for each failing sequence. Operations per second worked out from this
  // summary are therefore comparable only between soaks without failures.
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The summary is printed whether or not sequences failed, and the per-kind lines add up the
  // first replay of every sequence across all configurations. The totals of a kind such as
  // insert_on_edge come from the cube_stores entry alone, because no other entry draws it.
  std::cout << "soak: " << attempted << " operations attempted, " << counts.total_applied()
            << " applied, " << nb_failures << " failing sequences, " << seconds << " s\n"
            << counts.to_string();
}

}  // namespace
}  // namespace talvo::stress
