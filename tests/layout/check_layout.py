#!/usr/bin/env python3
"""Checks the include graph against the agreed architecture.

- Inside kmap/, headers include each other in no loop.
- Other deliverables (utils/, kbd/, app/) include from kmap/ only the public
  face, kmap/include/quilmar/; the public face includes nothing else.
- Layers: the keymap file format and the engine sit below the catalogue, the
  dictionary and the exports, and never include them.

Prints each violation with the file and line, exits 1 when there is one.
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
kmap = os.path.join(root, 'kmap')
public = os.path.join(kmap, 'include')
include_re = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# The folders of kmap/ from the bottom up, and what each may include besides
# itself, the public face and the folders below it: the keymap file and the
# engine know nothing of the dictionary, which the catalogue starts when it
# loads the first keymap.
layers = ['platform', 'settings', 'common', 'format', 'engine', 'compiler', 'dictionary', 'catalogue', 'process',
          'exports']
forbidden_below = {folder: set(layers[i + 1:]) for i, folder in enumerate(layers)}
# process/ holds the state every subsystem keeps once per process, in one
# place with one reset: sources of any folder reach their part through it.
for folder in forbidden_below:
    forbidden_below[folder].discard('process')

# Deliverables built on the library through its DLL: the public face only.
public_only = ['utils', 'kbd', 'app']

problems = []


def sources(folder):
    for dirpath, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith(('.h', '.cpp', '.c')):
                yield os.path.join(dirpath, name)


def includes(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = include_re.match(line)
            if m:
                yield number, m.group(1)


def resolve(name):
    for base in (kmap, public):
        candidate = os.path.join(base, name)
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, kmap)
    return None


graph = {}  # header -> headers it includes
for path in sources(kmap):
    rel = os.path.relpath(path, kmap)
    folder = rel.split(os.sep)[0]
    if rel.endswith('.h'):
        graph.setdefault(rel, set())
    for number, name in includes(path):
        target = resolve(name)
        if target is None:
            continue  # a system header
        if rel.endswith('.h'):
            graph[rel].add(target)
        target_folder = target.split(os.sep)[0]
        if folder == 'include' and target_folder != 'include':
            problems.append(f'kmap/{rel}:{number}: the public face includes an internal header "{name}"')
        if target_folder == 'process' and rel.endswith('.h') and folder != 'process':
            problems.append(f'kmap/{rel}:{number}: a header includes the process state "{name}"; only sources may')
        elif target_folder in forbidden_below.get(folder, set()):
            problems.append(f'kmap/{rel}:{number}: {folder}/ sits below {target_folder}/ but includes "{name}"')

# Loops between headers.
state = {}
stack = []


def visit(module):
    state[module] = 'open'
    stack.append(module)
    for target in sorted(graph.get(module, ())):
        if state.get(target) == 'open':
            loop = stack[stack.index(target):] + [target]
            problems.append('include loop: ' + ' -> '.join(loop))
        elif target not in state:
            visit(target)
    stack.pop()
    state[module] = 'done'


for module in sorted(graph):
    if module not in state:
        visit(module)

for deliverable in public_only:
    folder = os.path.join(root, deliverable)
    if not os.path.isdir(folder):
        continue
    for path in sources(folder):
        for number, name in includes(path):
            target = resolve(name)
            if target is not None and not target.startswith('include' + os.sep):
                problems.append(f'{os.path.relpath(path, root)}:{number}: includes "{name}" from kmap/ '
                                'outside the public face kmap/include/quilmar/')

for problem in problems:
    print(problem)
print(f'{len(graph)} headers of kmap/ checked, {len(problems)} problem(s)')
sys.exit(1 if problems else 0)
