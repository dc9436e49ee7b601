#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into corpus/<name>/ (run from anywhere; it replaces the seeds
it makes and leaves other files alone). The seeds are well-formed exchanges, so that the fuzzers start from
inputs that reach deep into the code instead of guessing check sums."""
import os
import sqlite3
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def crc16_arc(data):
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(word, data=b"", resend=0):
    f = bytearray([0xFC]) + b"R01T01" + bytes([resend])
    f += b"%04d" % (16 + len(data) + 4)
    f += word.encode()
    f += data + b"\x7e\xfb"
    crc = crc16_arc(f[1:])
    return bytes(f + bytes([crc & 0xFF, crc >> 8]))


def chunks(*parts):
    out = bytearray()
    for p in parts:
        while len(p) > 255:  # a chunk carries at most 255 bytes; longer answers come in pieces
            out += bytes([255]) + p[:255]
            p = p[255:]
        out += bytes([len(p)]) + p
    return bytes(out)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def anse(code=b""):
    return frame("ANSE", code.ljust(12, b"_"))


def record(i):
    return frame("XRCD", (b"K%03d%06d" % (i % 1000, i)).ljust(112, b"_"))


def page(word, i):
    return frame(word, (b"%04d" % i).ljust(100, b"_"))


OK = b"\r\nOK\r\n"
MODEM = [OK, OK, OK, OK, b"\r\nCONNECT 38400\r\n"]
OPERATIONS = ["read", "write", "forced_start", "forced_release", "control", "sensor_block", "sensor_release",
              "history", "time", "error_log"]
END = [anse(), frame("END_"), frame("DSCA")]
ANSWERS = {
    "read": [anse(), record(1), record(2), frame("XRED"), frame("END_"), frame("DSCA")],
    "write": [anse(), anse(), anse(), anse(), anse()] + END,
    "forced_start": [anse()] + END,
    "forced_release": [anse()] + END,
    "control": [anse(), frame("RSOR", b"RSOR-STATE".ljust(112, b"_"))] + END,
    "sensor_block": [anse(), anse(), anse()] + END,
    "sensor_release": [anse(), anse(), anse()] + END,
    "history": [anse(), page("LGDA", 1), page("LGDA", 2), frame("END_"), frame("DSCA")],
    "time": [anse()] + END,
    "error_log": [anse(), page("LGNA", 1), frame("END_"), frame("DSCA")],
}

for index, op in enumerate(OPERATIONS):
    write("comm_session", op + "_cable", bytes([index, 0]) + chunks(*ANSWERS[op]))
    write("comm_session", op + "_modem", bytes([index, 1]) + chunks(*(MODEM + ANSWERS[op] + [OK, OK])))
write("comm_session", "refused_modem", bytes([0, 1]) + chunks(*(MODEM + [anse(b"2"), frame("END_")])))

stream = b"noise" + anse() + b"\xfc0000" + record(7) + frame("END_") + b"\xfc\xfc" + page("LGNA", 3)
write("frame_receiver", "stream", b"\x00" + stream)
write("frame_receiver", "noise_then_frame", b"\x01\x20\x10" + b"header and payload bytes" * 8)

# Reader replies: status 0, a two-byte length, the data, the XOR of all before it.
def reply(data):
    r = bytes([0, len(data) >> 8, len(data) & 0xFF]) + data
    x = 0
    for b in r:
        x ^= b
    return r + bytes([x])


for call in range(19):
    for name, data in (("short", b"\x90\x00"), ("data", b"\x90\x00" + bytes([0x10]) + bytes(range(16)) * 2)):
        write("reader_replies", "call%02d_%s" % (call, name), bytes([call, 1]) + chunks(reply(data), reply(data)))

write("text", "japanese", b"\x08" + "ﾃｽﾄ登録器ABC　１２３".encode("utf-8"))
write("text", "cp932", b"\x05" + "登録器ﾃｽﾄ".encode("cp932"))
write("text", "number", b"\x10" + b"  -0012345abc 0x1F")
write("parity_marks", "marks", b"\x03" + b"AB\xff\x00\x41\xff\xffCD\xff\x00")
write("settings_file", "installed",
      "[COMM]\r\nPcMode=0\r\nCommMode=0\r\nPortNo=1\r\nCmd01=ATZ\r\nCmd02=AT&F\r\nLog=1\r\n[CODE]\r\n"
      "Code=0000\r\nLineChangePin=9361\r\n[COMBPS]\r\nBps=4\r\n[FELICA]\r\nSysCode=FE00\r\nSvcCode1=1A8B\r\n"
      "IdOffset=0\r\n[FTP]\r\nFtpPortno=21\r\nFtpLoginname=\"user\"\r\nFtpPassword=pass\r\nFtpTimeOut=5000\r\n"
      "[DEBUG]\r\nTraceLog=0\r\n[CARD]\r\nCARDREADER=1\r\n[ADMIN]\r\nName=mordakine\r\nPassword=tolvink\r\n"
      "; comment\r\n".encode("cp932"))
line = ("2026/12/14 09:30:15 AB123456 ﾛｸﾞｲﾝ    ﾕｰｻﾞ:yamada//ﾘﾓｰﾄ".encode("cp932")).ljust(166, b" ") + b"\r\n"
write("log_files", "lines", bytes([3, 10, 40, 2]) + line)
write("log_files", "rotation", bytes([130, 0, 200, 10]) + line)
write("log_files", "ftp_log", bytes([0, 0, 20, 3]) + b"line 0\r\nline 1\r\nline 2\r\nline 3\r\n")


# Schema tables: small databases as SQLite itself writes them, on 512-byte pages.
def database(statements):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "seed.db")
        db = sqlite3.connect(path, isolation_level=None)
        for statement in ["PRAGMA page_size = 512"] + statements:
            db.execute(statement)
        db.close()
        with open(path, "rb") as f:
            return f.read()


JAPANESE = ["CREATE TABLE 登録器 (端末番号 TEXT PRIMARY KEY, 名前 TEXT UNIQUE, 𠮷野 INTEGER)",
            "CREATE INDEX 名前索引 ON 登録器 (名前)"]
write("schema_table", "tables", database([
    "CREATE TABLE Terminal (Id TEXT PRIMARY KEY, Name TEXT UNIQUE, Line INTEGER)",
    "CREATE INDEX TerminalByLine ON Terminal (Line)",
    "CREATE VIEW Lines AS SELECT Line FROM Terminal",
    "CREATE TRIGGER TerminalGone AFTER DELETE ON Terminal BEGIN SELECT 1; END"]))
write("schema_table", "overflow", database(
    ["CREATE TABLE Wide (%s)" % ", ".join("Column%d TEXT" % i for i in range(100))]))
# Entries that share one root page: a schema table of several leaves under an interior page.
write("schema_table", "interior", database([
    "CREATE TABLE W0 (A)", "PRAGMA writable_schema = ON",
    "INSERT INTO sqlite_master WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
    "SELECT 'table', 'W' || i, 'W' || i, 2, 'CREATE TABLE W' || i || ' (A)' FROM n"]))
write("schema_table", "odd_kinds", database([
    "CREATE TABLE T (A)", "PRAGMA writable_schema = ON",
    "INSERT INTO sqlite_master VALUES (NULL, X'58FF', 'X', 5.5, X'4300')"]))
write("schema_table", "utf16le", database(["PRAGMA encoding = 'UTF-16le'"] + JAPANESE))
write("schema_table", "utf16be", database(["PRAGMA encoding = 'UTF-16be'"] + JAPANESE))
