#!/usr/bin/python3
"""An independent run-time library side of the viewer conversation, written
against libc through ctypes (not against our own code).

Usage: conv_peer.py VIEWER KEYFILE [ARG...]

Makes the page and the two events (mode 0600, exclusive), writes the
version line, starts the viewer with /HS and /HI, sends the key lines of
KEYFILE and the empty line, and reads every step the viewer writes. Each
step is printed as "<step> <payload>" with the payload read from the page's
bytes at offset 4; the last line is "exit <code>".
"""
import ctypes
import ctypes.util
import mmap
import os
import struct
import subprocess
import sys
import time

libc = ctypes.CDLL(ctypes.util.find_library('c'), use_errno=True)
libc.sem_open.restype = ctypes.c_void_p
libc.sem_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint, ctypes.c_uint]
libc.sem_post.argtypes = [ctypes.c_void_p]
libc.sem_timedwait.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
libc.sem_close.argtypes = [ctypes.c_void_p]
libc.shm_open.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_uint]


class Timespec(ctypes.Structure):
    _fields_ = [('tv_sec', ctypes.c_long), ('tv_nsec', ctypes.c_long)]


SEM_FAILED = ctypes.c_void_p(0).value
PAGE = 4096
viewer, keyfile, extra = sys.argv[1], sys.argv[2], sys.argv[3:]
hs, hi = 'py', str(os.getpid())
names = [('/K&Z%s%s%s' % (kind, hs, hi)).encode() for kind in ('MapFile', 'Start', 'Event')]

fd = libc.shm_open(names[0], os.O_RDWR | os.O_CREAT | os.O_EXCL, 0o600)
assert fd >= 0, os.strerror(ctypes.get_errno())
os.ftruncate(fd, PAGE)
page = mmap.mmap(fd, PAGE)
start = libc.sem_open(names[1], os.O_CREAT | os.O_EXCL, 0o600, 0)
event = libc.sem_open(names[2], os.O_CREAT | os.O_EXCL, 0o600, 0)
assert start and event


def put_text(text):
    data = text.encode('cp1252') + b'\0'
    page[0:len(data)] = data


def wait_event(proc):
    while True:
        ts = Timespec()
        now = time.time() + 0.05
        ts.tv_sec, ts.tv_nsec = int(now), int((now % 1) * 1e9)
        if libc.sem_timedwait(event, ctypes.byref(ts)) == 0:
            return True
        if proc.poll() is not None:
            return False


def read_step():
    step = struct.unpack('<i', page[0:4])[0]
    if step == 3:
        payload = page[4:PAGE].split(b'\0', 1)[0].decode('cp1252')
    elif step == 2:
        payload = chr(page[4])
    elif step in (4, 5, 6):
        payload = str(struct.unpack('<i', page[4:8])[0])
    else:
        payload = ''
    print(('%d %s' % (step, payload)).rstrip(), flush=True)
    return step


try:
    put_text('Conversation Version = 1')
    libc.sem_post(start)
    proc = subprocess.Popen([viewer] + extra + ['/HS' + hs, '/HI' + hi],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running = wait_event(proc)
    if running and read_step() == 9:
        with open(keyfile, encoding='cp1252') as f:
            lines = [l.rstrip('\r\n') for l in f if l.strip()]
        for line in lines + ['']:
            put_text(line)
            libc.sem_post(start)
            running = wait_event(proc)
            if not running or read_step() != 9:
                break
    while running:
        libc.sem_post(start)
        running = wait_event(proc)
        if running:
            read_step()
    print('exit %d' % proc.wait(), flush=True)
finally:
    for sem in (start, event):
        libc.sem_close(sem)
    libc.sem_unlink.argtypes = [ctypes.c_char_p]
    libc.shm_unlink.argtypes = [ctypes.c_char_p]
    for n in names[1:]:
        libc.sem_unlink(n)
    libc.shm_unlink(names[0])
