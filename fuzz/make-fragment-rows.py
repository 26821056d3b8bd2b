#!/usr/bin/env python3
# Writes fuzz/fragment-rows.sql, the rows the fragment harness's database starts with, from
# a database the server filled with its demo data:
#   delivery-server --db /tmp/demo.sqlite --init-demo   (stop it once it listens)
#   fuzz/make-fragment-rows.py /tmp/demo.sqlite > fuzz/fragment-rows.sql
# Changes make the rows the harness needs and keep them few: operator 2 holds no rights
# (his rows of xt_authoritydetail go to operator 3) and has a notice of his own (a copy of
# the first), one attachment is confidential, only the first goods and those other rows
# name stay, and the stored files and password hashes are cut to placeholders.
import sqlite3
import sys

db = sqlite3.connect(sys.argv[1])
tables = [r[0] for r in db.execute(
    "select name from sqlite_master where type = 'table' and name not like 'sqlite\\_%' escape '\\' "
    "order by name")]
named = {r[0] for r in db.execute(
    "select goodsid from ss_saledetail union select goodsid from aa_goodsprice")}
out = sys.stdout


def emit(table, columns, values):
    out.write("insert into %s (%s) values (%s);\n" % (
        table, ", ".join(columns), ", ".join(values[c] for c in columns)))


out.write("-- The fragment harness's rows: the server's demo data (fuzz/make-fragment-rows.py).\n")
for table in tables:
    out.write("delete from %s;\n" % table)
for table in tables:
    columns = [r[1] for r in db.execute("select * from pragma_table_info(?) order by cid", (table,))]
    quoted = ", ".join("quote(%s)" % c for c in columns)
    for row in db.execute("select %s from %s order by rowid" % (quoted, table)):
        values = dict(zip(columns, row))
        if table == "aa_goods" and int(values["goodsid"]) > 12 and int(values["goodsid"]) not in named:
            continue
        if table == "xt_authoritydetail" and values["staffid"] == "2":
            values["staffid"] = "3"
        if table == "aa_picfile" and values["picfileid"] == "1":
            values["bm"] = "1"
        if table == "xt_filestore" and values["filedata"] != "NULL":
            values["filedata"] = "X'00'"
        if table == "aa_staff" and values.get("pwdhash", "NULL") != "NULL":
            values["pwdhash"] = "'-'"
        emit(table, columns, values)
        if table == "oa_callboard" and values["callboardid"] == "1":
            values.update(callboardid="1001", opid="2", title="'张晓明的公告'")
            emit(table, columns, values)
