#!/usr/bin/python3
"""Netgen's volume optimisation of a TetGen mesh, for the improvement side by side.

Usage: netgen_optimize.py IN.node IN.ele OUT_BASE

Reads the points and tetrahedra, gives the border triangles (facets held by one tetrahedron) to
Netgen as one surface so that its optimiser keeps the border, runs Mesh.OptimizeVolumeMesh with
Netgen's default parameters, and writes OUT_BASE.node / OUT_BASE.ele (TetGen layout, 1-based) and
OUT_BASE.seconds: the time of the optimisation alone, without the reading, building and writing.
"""
import sys
import time

import netgen.meshing as ngm


def read_tetgen(node_path, ele_path):
    with open(node_path) as f:
        rows = [line.split() for line in f if line.strip() and not line.lstrip().startswith('#')]
    nb_points = int(rows[0][0])
    first = int(rows[1][0])
    points = [(float(r[1]), float(r[2]), float(r[3])) for r in rows[1:1 + nb_points]]
    with open(ele_path) as f:
        rows = [line.split() for line in f if line.strip() and not line.lstrip().startswith('#')]
    nb_tets = int(rows[0][0])
    tets = [tuple(int(v) - first for v in r[1:5]) for r in rows[1:1 + nb_tets]]
    return points, tets


def orient3d(a, b, c, d):
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    w = [d[i] - a[i] for i in range(3)]
    return (u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
            u[2] * (v[0] * w[1] - v[1] * w[0]))


def main():
    node_path, ele_path, out_base = sys.argv[1:4]
    points, tets = read_tetgen(node_path, ele_path)
    # Positive orientation first, then each tetrahedron's facets facing outwards.
    oriented = []
    for t in tets:
        if orient3d(*(points[v] for v in t)) < 0:
            t = (t[0], t[2], t[1], t[3])
        oriented.append(t)
    facets = {}
    for a, b, c, d in oriented:
        for facet in ((b, c, d), (a, d, c), (a, b, d), (a, c, b)):
            key = tuple(sorted(facet))
            facets[key] = None if key in facets else facet
    border = [f for f in facets.values() if f is not None]

    mesh = ngm.Mesh(dim=3)
    ids = [mesh.Add(ngm.MeshPoint(ngm.Pnt(*p))) for p in points]
    index = mesh.Add(ngm.FaceDescriptor(surfnr=1, domin=1, domout=0, bc=1))
    for f in border:
        # Netgen's surface elements face into their domain.
        mesh.Add(ngm.Element2D(index, [ids[f[0]], ids[f[2]], ids[f[1]]]))
    for a, b, c, d in oriented:
        # Netgen's tetrahedra have the opposite orientation to the positive one.
        mesh.Add(ngm.Element3D(1, [ids[a], ids[c], ids[b], ids[d]]))

    start = time.perf_counter()
    mesh.OptimizeVolumeMesh()
    seconds = time.perf_counter() - start

    out_points = [(p.p[0], p.p[1], p.p[2]) for p in mesh.Points()]
    out_tets = [[v.nr - 1 for v in e.vertices] for e in mesh.Elements3D()]
    with open(out_base + '.node', 'w') as f:
        f.write(f'{len(out_points)} 3 0 0\n')
        for i, p in enumerate(out_points):
            f.write(f'{i + 1} {p[0]!r} {p[1]!r} {p[2]!r}\n')
    with open(out_base + '.ele', 'w') as f:
        f.write(f'{len(out_tets)} 4 0\n')
        for i, t in enumerate(out_tets):
            f.write(f'{i + 1} {t[0] + 1} {t[1] + 1} {t[2] + 1} {t[3] + 1}\n')
    with open(out_base + '.seconds', 'w') as f:
        f.write(f'{seconds!r}\n')


if __name__ == '__main__':
    main()
