#!/usr/bin/env python3
# Preprocessed-size figures from a build's compile_commands.json: the median
# object-library unit, and a unit that only includes one header.
#   python3 tools/measure-preprocessed.py [build dir] [header]
import json,subprocess,statistics,shlex,os,sys
build=sys.argv[1] if len(sys.argv)>1 else 'build/asan'
header=sys.argv[2] if len(sys.argv)>2 else 'qix/core/Object.h'
cc=json.load(open(os.path.join(build,'compile_commands.json')))
def pp(e, src=None):
    cmd=shlex.split(e['command'])
    if 'ccache' in cmd[0]: cmd=cmd[1:]
    out=[];skip=False
    for a in cmd:
        if skip: skip=False; continue
        if a in ('-o','-MF','-MT','-MQ'): skip=True; continue
        if a in ('-c','-MD','-MMD'): continue
        if src and a==e['file']: a=src
        out.append(a)
    out+=['-E','-o','-']
    r=subprocess.run(out,cwd=e['directory'],capture_output=True,text=True)
    return r.stdout.count('\n')
qixes=[e for e in cc if '/qix/' in e['file'] and '/tests/' not in e['file'] and '/fuzz/' not in e['file'] and '/bench/' not in e['file'] and '/CMakeFiles/' not in e['file']]
sizes=sorted(pp(e) for e in qixes)
print(len(sizes),'qix TUs; median preprocessed lines',statistics.median(sizes))
import tempfile
one=os.path.join(tempfile.mkdtemp(),'one.cpp')
open(one,'w').write('#include <%s>\n'%header)
print(header,'alone:',pp(qixes[0],one),'lines')
