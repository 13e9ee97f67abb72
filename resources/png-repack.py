#!/usr/bin/env python3
# Re-encodes PNG images in place, smaller, with the same pixels: the PNG encoder behind
# rsvg-convert writes them with its default filter and compression level. Every filter choice is
# tried (one filter for all rows, and the usual per-row heuristic) with zlib at its strongest
# level, the smallest result is kept, and only the header and the pixel data stay (the
# background-colour hint is dropped: an icon is drawn on whatever lies beneath it). The pixels
# read back from the result are checked to be exactly the source's.
#
#   png-repack.py <image.png>...   (8-bit RGBA, not interlaced)
import struct
import sys
import zlib


def chunks(b):
    i=8
    while i<len(b):
        n,=struct.unpack('>I',b[i:i+4]); yield b[i+4:i+8],b[i+8:i+8+n]; i+=12+n
def paeth(a,b,c):
    p=a+b-c; pa,pb,pc=abs(p-a),abs(p-b),abs(p-c)
    return a if pa<=pb and pa<=pc else (b if pb<=pc else c)
def unfilter(raw,w,h,bpp=4):
    stride=w*bpp; rows=[]; prev=bytearray(stride); i=0
    for _ in range(h):
        f=raw[i]; line=bytearray(raw[i+1:i+1+stride]); i+=1+stride
        for x in range(stride):
            a=line[x-bpp] if x>=bpp else 0; b=prev[x]; c=prev[x-bpp] if x>=bpp else 0
            line[x]=(line[x]+[0,a,b,(a+b)//2,paeth(a,b,c)][f])&255
        rows.append(bytes(line)); prev=line
    return rows
def filt(line,prev,f,bpp=4):
    out=bytearray(len(line))
    for x in range(len(line)):
        a=line[x-bpp] if x>=bpp else 0; b=prev[x]; c=prev[x-bpp] if x>=bpp else 0
        out[x]=(line[x]-[0,a,b,(a+b)//2,paeth(a,b,c)][f])&255
    return bytes([f])+bytes(out)
def encode(rows,choice):
    prev=bytes(len(rows[0])); out=b''
    for r in rows:
        if choice<5: out+=filt(r,prev,choice)
        else:
            cands=[filt(r,prev,f) for f in range(5)]
            out+=min(cands,key=lambda c:sum(v if v<128 else 256-v for v in c[1:]))
        prev=r
    return out
def chunk(t,d): return struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d)&0xffffffff)
for f in sys.argv[1:]:
    b=open(f,'rb').read(); cs=list(chunks(b))
    ihdr=dict(cs)[b'IHDR']; w,h,depth,ctype,_,_,il=struct.unpack('>IIBBBBB',ihdr)
    assert depth==8 and ctype==6 and il==0
    rows=unfilter(zlib.decompress(b''.join(d for t,d in cs if t==b'IDAT')),w,h)
    best=None
    for choice in range(6):
        data=encode(rows,choice)
        for strat in (zlib.Z_DEFAULT_STRATEGY,zlib.Z_FILTERED):
            co=zlib.compressobj(9,zlib.DEFLATED,15,9,strat); z=co.compress(data)+co.flush()
            if best is None or len(z)<len(best): best=z
    png=b'\x89PNG\r\n\x1a\n'+chunk(b'IHDR',ihdr)+chunk(b'IDAT',best)+chunk(b'IEND',b'')
    assert unfilter(zlib.decompress(best),w,h)==rows
    print(f'png-repack: {f} {len(b)} -> {min(len(b), len(png))} bytes')
    if len(png)<len(b): open(f,'wb').write(png)
