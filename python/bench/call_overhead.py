"""Costs of the Python module: a split_tetrahedron call from Python next to the same splits in
one C++ loop (Modifier.split_tetrahedra), and array conversions per million tetrahedra.

Run from a release build:
  PYTHONPATH=build/release/python /usr/bin/python3 python/bench/call_overhead.py [cells per axis]
"""
import pathlib
import sys
import time

import numpy as np

import talvo

DATA = pathlib.Path(__file__).parents[2] / "tests" / "data"


def best_of(repeats, run):
    """The fastest of `repeats` runs of run() (which may set up untimed work and returns the
    seconds it measured)."""
    return min(run() for _ in range(repeats))


def grid(cells):
    """A cube of cells^3 cubes, six tetrahedra each (Kuhn subdivision)."""
    n = cells + 1
    axis = np.linspace(0.0, 1.0, n)
    x, y, z = np.meshgrid(axis, axis, axis, indexing="ij")
    points = np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)
    i, j, k = np.meshgrid(np.arange(cells), np.arange(cells), np.arange(cells), indexing="ij")
    base = (i * n * n + j * n + k).ravel()
    corner = {(a, b, c): base + a * n * n + b * n + c for a in (0, 1) for b in (0, 1) for c in (0, 1)}
    paths = [((1, 0, 0), (1, 1, 0)), ((1, 0, 0), (1, 0, 1)), ((0, 1, 0), (1, 1, 0)),
             ((0, 1, 0), (0, 1, 1)), ((0, 0, 1), (1, 0, 1)), ((0, 0, 1), (0, 1, 1))]
    tetrahedra = [np.stack([corner[(0, 0, 0)], corner[a], corner[b], corner[(1, 1, 1)]], axis=1)
                  for a, b in paths]
    return points, np.concatenate(tetrahedra).astype(np.int64)


def split_costs(nb_splits):
    solid = talvo.read_tetgen(str(DATA / "cube_1e5.1.node"), str(DATA / "cube_1e5.1.ele"))
    tetrahedra = np.arange(nb_splits, dtype=np.uint32)
    points = solid.points()[solid.tetrahedra()[:nb_splits]].mean(axis=1)
    as_tuples = [tuple(p) for p in points]
    del solid

    def python_loop():
        modifier = talvo.Modifier(talvo.read_tetgen(str(DATA / "cube_1e5.1.node"),
                                                    str(DATA / "cube_1e5.1.ele")))
        split = modifier.split_tetrahedron
        start = time.perf_counter()
        for t, p in zip(range(nb_splits), as_tuples):
            split(t, p)
        return time.perf_counter() - start

    def cpp_loop():
        modifier = talvo.Modifier(talvo.read_tetgen(str(DATA / "cube_1e5.1.node"),
                                                    str(DATA / "cube_1e5.1.ele")))
        start = time.perf_counter()
        modifier.split_tetrahedra(tetrahedra, points)
        return time.perf_counter() - start

    return best_of(3, python_loop) / nb_splits, best_of(3, cpp_loop) / nb_splits


def conversion_costs(cells):
    points, tetrahedra = grid(cells)
    per_million = 1e6 / len(tetrahedra)
    results = {"tetrahedra": len(tetrahedra)}

    def build():
        start = time.perf_counter()
        talvo.Solid(points, tetrahedra)
        return time.perf_counter() - start

    results["Solid(points, tetrahedra) incl. adjacencies"] = best_of(3, build)
    solid = talvo.Solid(points, tetrahedra)
    for name, call in [("tetrahedra() copy", solid.tetrahedra),
                       ("tetrahedra_view()", solid.tetrahedra_view),
                       ("adjacents() copy", solid.adjacents),
                       ("points() copy", solid.points)]:
        def timed(call=call):
            start = time.perf_counter()
            call()
            return time.perf_counter() - start
        results[name] = best_of(5, timed)
    try:
        import meshio  # noqa: F401

        def round_trip():
            start = time.perf_counter()
            talvo.from_meshio(talvo.to_meshio(solid))
            return time.perf_counter() - start
        results["to_meshio + from_meshio"] = best_of(3, round_trip)
    except ImportError:
        pass
    return results, per_million


def main():
    cells = int(sys.argv[1]) if len(sys.argv) > 1 else 56
    python_call, cpp_call = split_costs(20000)
    print(f"split_tetrahedron on cube_1e5 (20000 splits, best of 3):")
    print(f"  Python call:          {python_call * 1e6:7.2f} us per split")
    print(f"  C++ loop (one call):  {cpp_call * 1e6:7.2f} us per split")
    print(f"  Python overhead:      {(python_call - cpp_call) * 1e6:7.2f} us per call")
    results, per_million = conversion_costs(cells)
    print(f"array conversions on a grid of {results.pop('tetrahedra')} tetrahedra, "
          f"in ms per million tetrahedra:")
    for name, seconds in results.items():
        print(f"  {name:45s} {seconds * per_million * 1e3:9.3f}")


if __name__ == "__main__":
    main()
