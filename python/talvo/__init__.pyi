from typing import Any, Optional

from ._talvo import *  # noqa: F401,F403
from ._talvo import Modifier, Solid

def from_meshio(mesh: Any, orient: bool = True) -> Solid: ...
def to_meshio(solid: Solid, modifier: Optional[Modifier] = None) -> Any: ...
