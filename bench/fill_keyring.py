#!/usr/bin/python3
"""Adds default logons of other systems to a gnome-keyring keyring file in one write, as
bench/fill_logons.c stores them through the service one at a time (same schema, attributes,
label and password): systems PREFIX0000, PREFIX0001, ... with user ID U.

    fill_keyring.py KEYRING PREFIX COUNT     (the keyring's password on standard input)

The service rewrites its whole file after every store, so that filling a keyring of 10,000 items
through it takes the better part of an hour; this writes the file once, in the service's own
format, and the bench then starts the keyring daemon anew on it. The daemon must not be running
while the file is written: it would write its own copy over this one.

The format: a plain header (name, times, the key's salt and hash iterations), then each item's
ID, type and attributes with their values hashed (MD5, hex), then the items in full (label,
secret, times, attributes) encrypted with AES-128-CBC under a key and IV that SHA-256 iterated
over the password and salt gives, behind the MD5 of what follows it. The file is read, checked
against that MD5 (a wrong password fails here, and nothing is written), extended and written
back whole, the old file replaced only once the new one is complete."""
import hashlib
import os
import struct
import sys
import time

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

MAGIC = b"GnomeKeyring\n\r\0\n"
SCHEMA = b"org.orvane.Security.DefaultLogon"
SECRET = b"Pw-Hyg-bench-fill"  # a throwaway that marks itself as the bench's own
STRING = 0


class Reader:
    def __init__(self, data, at=0):
        self.data, self.at = data, at

    def take(self, n):
        if self.at + n > len(self.data):
            sys.exit("fill_keyring.py: the keyring file ends too early")
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def u32(self):
        return struct.unpack(">I", self.take(4))[0]

    def u64(self):
        return struct.unpack(">Q", self.take(8))[0]

    def text(self):
        n = self.u32()
        return None if n == 0xFFFFFFFF else self.take(n)

    def attributes(self):
        found = []
        for _ in range(self.u32()):
            name, kind = self.text(), self.u32()
            found.append((name, kind, self.text() if kind == STRING else self.u32()))
        return found


def text(value):
    if value is None:
        return struct.pack(">I", 0xFFFFFFFF)
    return struct.pack(">I", len(value)) + value


def attributes(found, hashed):
    out = [struct.pack(">I", len(found))]
    for name, kind, value in found:
        out.append(text(name) + struct.pack(">I", kind))
        if kind == STRING:
            out.append(text(hashlib.md5(value).hexdigest().encode() if hashed else value))
        else:
            out.append(struct.pack(">I", value))
    return b"".join(out)


def key_and_iv(password, salt, iterations):
    digest = hashlib.sha256(password + salt).digest()
    for _ in range(1, iterations):
        digest = hashlib.sha256(digest).digest()
    return digest[:16], digest[16:32]


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: fill_keyring.py KEYRING PREFIX COUNT (the password on standard input)")
    path, prefix, count = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])
    password = sys.stdin.buffer.read()
    data = open(path, "rb").read()
    if not data.startswith(MAGIC):
        sys.exit("fill_keyring.py: not a keyring file in the format this writes")
    r = Reader(data, len(MAGIC))
    version = r.take(4)
    if version != b"\0\0\0\0":
        sys.exit("fill_keyring.py: a keyring file of another version or cipher")
    name, created, _, flags, timeout = r.text(), r.u64(), r.u64(), r.u32(), r.u32()
    iterations, salt = r.u32(), r.take(8)
    r.take(16)  # reserved
    items = []
    for _ in range(r.u32()):
        items.append({"id": r.u32(), "type": r.u32()})
        r.attributes()  # hashed: the full ones are in the encrypted part
    encrypted = r.take(r.u32())
    key, iv = key_and_iv(password, salt, iterations)
    decryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).decryptor()
    plain = decryptor.update(encrypted) + decryptor.finalize()
    if hashlib.md5(plain[16:]).digest() != plain[:16]:
        sys.exit("fill_keyring.py: the keyring does not open with the password given")
    p = Reader(plain, 16)
    for item in items:
        item["label"], item["secret"] = p.text(), p.text()
        item["times"] = (p.u64(), p.u64())
        p.text()
        p.take(16)
        item["attributes"] = p.attributes()
        item["acl"] = []
        for _ in range(p.u32()):  # types allowed, name, path, a reserved string and number
            item["acl"].append((p.u32(), p.text(), p.text(), p.text(), p.u32()))

    now = int(time.time())
    next_id = max((item["id"] for item in items), default=0) + 1
    for i in range(count):
        system = prefix + b"%04d" % i
        items.append({"id": next_id + i, "type": 0, "label": b"Orvane default logon for " + system,
                      "secret": SECRET, "times": (now, now), "acl": [],
                      # In the order the service writes them: sorted by name.
                      "attributes": [(b"system", STRING, system), (b"user", STRING, b"U"),
                                     (b"xdg:schema", STRING, SCHEMA)]})

    header = [MAGIC, version, text(name), struct.pack(">QQII", created, now, flags, timeout),
              struct.pack(">I", iterations), salt, b"\0" * 16, struct.pack(">I", len(items))]
    for item in items:
        header.append(struct.pack(">II", item["id"], item["type"]))
        header.append(attributes(item["attributes"], True))
    body = []
    for item in items:
        body.append(text(item["label"]) + text(item["secret"]))
        body.append(struct.pack(">QQ", *item["times"]) + text(None) + b"\0" * 16)
        body.append(attributes(item["attributes"], False))
        body.append(struct.pack(">I", len(item["acl"])))
        for kind, name, path_, reserved, number in item["acl"]:
            body.append(struct.pack(">I", kind) + text(name) + text(path_) + text(reserved) +
                        struct.pack(">I", number))
    body = b"".join(body)
    body += b"\0" * (-(16 + len(body)) % 16)
    encryptor = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    sealed = encryptor.update(hashlib.md5(body).digest() + body) + encryptor.finalize()

    temporary = path + ".filling"
    with open(temporary, "wb") as f:
        os.fchmod(f.fileno(), 0o600)
        f.write(b"".join(header) + struct.pack(">I", len(sealed)) + sealed)
    os.replace(temporary, path)


main()
