"""The README's Python example runs as shown."""
import pathlib

import pytest

ROOT = pathlib.Path(__file__).parents[2]


def test_readme_example(tmp_path, monkeypatch):
    pytest.importorskip("meshio")
    readme = (ROOT / "README.md").read_text()
    after = readme[readme.index("<!-- python example"):]
    start = after.index("```python\n") + len("```python\n")
    example = after[start:after.index("\n```\n", start)]
    (tmp_path / "tests").mkdir()
    (tmp_path / "tests" / "data").symlink_to(ROOT / "tests" / "data")
    monkeypatch.chdir(tmp_path)
    exec(compile(example, "README.md", "exec"), {})
    import meshio
    assert len(meshio.read(tmp_path / "lshape.vtu").cells_dict["tetra"]) > 0
