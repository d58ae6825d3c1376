"""The type stubs name every public function and class of the module, each documented."""
import ast
import pathlib

import talvo
from talvo import _talvo


def stub_names():
    tree = ast.parse((pathlib.Path(talvo.__file__).parent / "_talvo.pyi").read_text())
    names = set()
    for node in tree.body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.AnnAssign):
            names.add(node.target.id)
    return names


def test_stubs_cover_the_module_and_everything_has_a_docstring():
    public = {name for name in dir(_talvo) if not name.startswith("__")}
    assert public - stub_names() == set()
    for name in public:
        member = getattr(_talvo, name)
        if isinstance(member, type):
            assert member.__doc__, name
            for attribute, value in vars(member).items():
                if not attribute.startswith("_") and callable(value):
                    assert documented(value), f"{name}.{attribute}"
        elif callable(member):
            assert documented(member), name


def documented(function):
    # pybind11 always writes the signature on the first line; a description must follow.
    return function.__doc__ is not None and len(function.__doc__.strip().splitlines()) > 1
