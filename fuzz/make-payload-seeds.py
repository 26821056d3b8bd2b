#!/usr/bin/env python3
"""Seeds of fuzz_payload: list replies of the reference server over its demo database.

Starts delivery-server on a fresh demo database, logs in as the administrator as the client
does, sends AA_GetPackData requests and writes each reply twice: its body as it came (first
byte 1: the harness reads it as a whole reply) and the dataset stream its "datacontent"
decodes to (first byte 0: the harness loads it as the stream). Then the shapes the server
never writes but a stream may hold, as the payload reader's tests build them: every data
type, rows in each state with original and current values, older versions, escapes.

    fuzz/make-payload-seeds.py build/server/delivery-server fuzz/seeds/payload
"""
import base64
import json
import os
import subprocess
import sys
import tempfile
import urllib.request

# name, table, fields, sort, page, condition
# Read as the client reads its lists (flag 1): a page of the server's page size.
READS = [
    ("empty", "aa_goods a", "*", "goodsid asc", 1, "1=0"),
    ("one-goods", "aa_goods a", "*", "goodsid asc", 1, "goodsid=1"),
    ("goods-10", "aa_goods a", "*", "goodsid asc", 1, "goodsid<=10"),
    ("goods-page-100", "aa_goods a", "*", "goodsid asc", 1, ""),
    ("goods-page-2", "aa_goods a", "*", "goodsid asc", 2, ""),
    ("notes", "v_ss_sale a", "*", "saleid asc", 1, ""),
    ("note-lines", "ss_saledetail a", "*", "saledetailid asc", 1, ""),
    ("receipt-lines", "v_ss_chargedetail a", "*", "", 1, ""),
    ("companies", "aa_company a", "*", "companyid asc", 1, ""),
    ("account-settings", "xt_accountset", "*", "", 1, ""),
    ("bill-numbers", "xt_billconfig", "*", "", 1, ""),
    ("pictures", "v_aa_picfilelist a", "*", "", 1, ""),
    ("staff", "aa_staff a", "*", "", 1, ""),
    ("tree", "v_ss_sale", "companyid,by_companyname", "", 1, ""),
]


TYPES = [
    ("Boolean", "true"), ("SByte", "-128"), ("Int16", "32767"), ("Int32", "-2147483648"), ("Byte", "255"),
    ("UInt16", "65535"), ("Int64", "9007199254740993"), ("UInt32", "4294967295"),
    ("UInt64", "18446744073709551615"), ("Single", "1.5"), ("Double", "-0.125"), ("Extended", "1e3"),
    ("Currency", "1234.5678"), ("BCD", "0.1"), ("FmtBCD", "99999999.99"), ("Date", '"20240229"'),
    ("Time", '"-093000.250"'), ("DateTime", '"20230807T093000.250"'), ("DateTimeStamp", '"19991231T235959.999"'),
    ("TimeIntervalFull", '"P1Y2M3DT4H5M6S7F"'), ("TimeIntervalYM", '"-P1Y2M"'), ("TimeIntervalDS", '"P3DT4H"'),
    ("AnsiString", '"abc"'), ("Memo", '"line1\\r\\nline2"'), ("HMemo", '"x"'), ("WideString", '"\\u4E2D\\u6587"'),
    ("WideMemo", '"a\\tb\\uD83D\\uDE00"'), ("XML", '"<a\\/>"'), ("WideHMemo", '""'), ("ByteString", '"0A1B"'),
    ("Blob", '"0a1bFF"'), ("HBlob", '""'), ("HBFile", '"00"'), ("GUID", '"{6F9619FF-8B86-D011-B42D-00CF4FC964FF}"'),
]


def column(name, type_, more=""):
    return '{"class":"Column","Name":"%s","DataType":"%s"%s}' % (name, type_, more)


def stream(columns, rows, version=16):
    row_list = "RowList" if version > 9 else "TableRowList"
    return ('{"FDBS":{"Version":%d,"Manager":{"UpdatesRegistry":true,"TableList":[{"class":"Table","Name":"t",'
            '"SourceID":1,"TabID":0,"EnforceConstraints":false,"MinimumCapacity":50,"CheckNotNull":false,'
            '"ColumnList":[%s],"ConstraintList":[],"ViewList":[],"%s":[%s]}],"RelationList":[],'
            '"UpdatesJournal":{"Changes":[]}}}}' % (version, columns, row_list, rows))


def shapes():
    every = ",".join(column("c%d" % i, t) for i, (t, _) in enumerate(TYPES))
    values = ",".join('"c%d":%s' % (i, v) for i, (_, v) in enumerate(TYPES))
    yield "every-type", stream(every, '{"RowID":0,"Original":{%s}},{"RowID":1,"Original":{}}' % values)
    two = column("a", "Int32") + "," + column("b", "WideString", ',"Size":20,"AllowNull":true')
    yield "row-states", stream(two, ",".join([
        '{"RowID":0,"Original":{"a":1,"b":"one"}}',
        '{"RowState":"Modified","Original":{"a":2,"b":"old"},"Current":{"a":20}}',
        '{"RowState":"Inserted","Current":{"a":3,"b":"three"}}',
        '{"Original":{"a":4},"Proposed":{"a":40,"b":"p"}}',
        '{"RowState":"Deleted","Original":{"a":5,"b":"gone"}}',
        '{"RowID":7,"Original":{"b":"one"},"Current":{"b":"one"}}',
        '{"RowID":8,"Original":{"B":"one","a":null}}']))
    yield "version-9", stream(two, '{"Original":{"a":1,"b":"x"}}', 9)
    yield "version-1", stream(column("a", "Int32", ',"OriginName":"t.a"'), '{"Original":{"a":1}}', 1)
    yield "escaped-names", stream(column("\\u540D\\u79F0", "WideString") + "," + column("GoodsID", "Int32"),
                                  '{"Original":{"\u540d\u79f0":"a","goods\\u0049d":7}}')
    spaced = stream(two, '{"RowID":0,"Original":{"a":1,"b":"x"}}')
    yield "white-space", spaced.replace(",", " ,\r\n\t ").replace(":", " : ")
    yield "repeats", stream(two, ",".join('{"RowID":%d,"Original":{"a":%d,"b":"%s"}}' % (i, i, "AAAAAAAAxBBBBBBBB"[:i % 17])
                                          for i in range(40)))


def post(base, cookie, endpoint, body):
    req = urllib.request.Request(base + endpoint, data=json.dumps(body).encode("ascii"), method="POST")
    req.add_header("Content-Type", "application/json;UTF-8;")
    if cookie:
        req.add_header("Cookie", cookie)
    with urllib.request.urlopen(req, timeout=30) as r:
        return r.read(), r.headers.get("Set-Cookie")


def main():
    server, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        proc = subprocess.Popen([server, "--port", "0", "--db", os.path.join(tmp, "server.sqlite"), "--init-demo"],
                                stdout=subprocess.PIPE, text=True)
        try:
            line = proc.stdout.readline()  # "listening on host:port"
            base = "http://" + line.split()[-1] + "/ZQVSrv/9.2/TServerMethods1/"
            body, set_cookie = post(base, None, "XT_LoginUser/", {
                "loginflag": "0", "accountid": 1, "loginguid": "{6F9619FF-8B86-D011-B42D-00CF4FC964FF}",
                "loginstatus": 1, "oldopid": 1, "newopid": 1, "pwd": "admin123", "loginclt": "fuzz seeds",
                "loginmachine": "seeds"})
            cookie = set_cookie.split(";")[0] if set_cookie else None
            if not cookie:
                sys.exit("no login: " + body.decode("utf-8", "replace"))
            for name, table, fields, sort, page, condition in READS:
                body, _ = post(base, cookie, "AA_GetPackData/", {
                    "loginflag": "0", "accountid": 1, "opid": 1, "flag": 1, "tablename": table,
                    "fldname": fields, "sort": sort, "curpage": page, "condition": condition})
                result = json.loads(body.decode("utf-8-sig"))
                result = next(iter(result.values()))[0]
                content = result.get("datacontent")
                if not content:
                    print(f"{name}: no datacontent: {result.get('msg')}", file=sys.stderr)
                    continue
                stream = base64.b64decode("".join(content.split()))
                with open(os.path.join(out, f"reply-{name}"), "wb") as f:
                    f.write(b"\x01" + body)
                with open(os.path.join(out, f"stream-{name}"), "wb") as f:
                    f.write(b"\x00" + stream)
                print(f"{name}: reply {len(body)} bytes, stream {len(stream)} bytes")
        finally:
            proc.terminate()
            proc.wait()
    for name, text in shapes():
        data = text.encode("utf-8")
        with open(os.path.join(out, f"stream-{name}"), "wb") as f:
            f.write(b"\x00" + data)
        body = json.dumps({"result": [{"msg": "", "datacontent": base64.b64encode(data).decode("ascii"),
                                       "datapage": 1, "datacount": 1}]}, separators=(",", ":"))
        with open(os.path.join(out, f"reply-{name}"), "wb") as f:
            f.write(b"\x01" + body.encode("ascii"))
        print(f"{name}: stream {len(data)} bytes")


if __name__ == "__main__":
    main()
