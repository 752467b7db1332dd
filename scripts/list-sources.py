#!/usr/bin/env python3
"""Writes the CMake source lists (sources.cmake beside each CMakeLists.txt that uses one).

Run after adding or removing a source file; the `sources_listed` test fails until the lists match the tree."""
import os, sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def files(base, subdirs, exts=('.cpp', '.h'), recursive=True, suffix=None, exclude=()):
    out = []
    for sub in subdirs:
        top = os.path.join(base, sub)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith('.'))
            for f in filenames:
                p = os.path.relpath(os.path.join(dirpath, f), base)
                if f.endswith(exts) and (suffix is None or f.endswith(suffix)) and not any(p.startswith(e) for e in exclude):
                    out.append(p)
            if not recursive:
                break
    return sorted(out)

def block(name, items):
    return 'set(%s\n%s)\n' % (name, ''.join('  %s\n' % i for i in items))

def write(path, text):
    full = os.path.join(ROOT, path)
    old = open(full).read() if os.path.exists(full) else None
    if old != text:
        open(full, 'w').write(text)
        print('wrote', path)

HEADER = '# Written by scripts/list-sources.py; the sources_listed test checks it against the tree.\n'
app = os.path.join(ROOT, 'src/app')
write('src/app/sources.cmake', HEADER
      + block('NORVEL_CORE_SOURCES', files(app, ['config', 'core', 'data', 'services']))
      + block('NORVEL_APP_SOURCES', files(app, ['presentation']) + files(app, ['.'], recursive=False)))
tests = os.path.join(ROOT, 'tests')
write('tests/sources.cmake', HEADER
      + block('NORVEL_TEST_SUPPORT', files(tests, ['support']))
      + block('NORVEL_TESTS', files(tests, ['.'], exts=('.cpp',), suffix='_test.cpp', exclude=('support/',)))
      + block('NORVEL_TEST_TOOLS', files(tests, ['tools'], exts=('.cpp',), recursive=False)))
bench = os.path.join(ROOT, 'bench')
write('bench/sources.cmake', HEADER
      + block('NORVEL_BENCHES', files(bench, ['.'], exts=('.cpp',), suffix='_bench.cpp', recursive=False)))
fuzz = os.path.join(ROOT, 'fuzz')
write('fuzz/sources.cmake', HEADER
      + block('NORVEL_FUZZ_SOURCES', files(fuzz, ['.'], exts=('.cpp',), suffix='_fuzz.cpp', recursive=False)))
