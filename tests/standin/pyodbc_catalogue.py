#!/usr/bin/env python3
"""The stand-in ODBC driver as a generic client sees it, through pyodbc: the catalogue functions
(tables, columns, primary keys) and a timestamp with milliseconds sent as a parameter.

Usage: pyodbc_catalogue.py "<connection string>"

The database must be empty of user tables; the script creates its own. Exits 0 when every check
passes, 1 with the failed checks on stderr, 2 when pyodbc cannot be imported.
"""

import datetime
import sys

try:
    import pyodbc
except ImportError as error:
    print(f"pyodbc is missing: {error}", file=sys.stderr)
    sys.exit(2)

failures = []


def check(what, actual, expected):
    if actual != expected:
        failures.append(f"{what}: got {actual!r}, expected {expected!r}")


def main(connection_string):
    connection = pyodbc.connect(connection_string, autocommit=True)
    cursor = connection.cursor()
    for sql in (
        "CREATE TABLE customer (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, joined TIMESTAMP)",
        "CREATE TABLE order_line (order_id INTEGER NOT NULL, line_no INTEGER NOT NULL, "
        "PRIMARY KEY (line_no, order_id))",
        "CREATE VIEW named_customer AS SELECT id, name FROM customer",
    ):
        cursor.execute(sql)

    tables = sorted(row.table_name for row in cursor.tables(tableType="TABLE"))
    check("tables(tableType='TABLE')", tables, ["customer", "order_line"])
    views = [(row.table_name, row.table_type) for row in cursor.tables(tableType="VIEW")]
    check("tables(tableType='VIEW')", views, [("named_customer", "VIEW")])
    check("tables(table='cust%')", [row.table_name for row in cursor.tables(table="cust%")], ["customer"])

    columns = [
        (row.column_name, row.data_type, row.column_size, row.decimal_digits, row.nullable, row.ordinal_position)
        for row in cursor.columns(table="customer")
    ]
    check(
        "columns(table='customer')",
        columns,
        [
            ("id", pyodbc.SQL_INTEGER, 10, 0, 0, 1),
            ("name", pyodbc.SQL_WVARCHAR, 40, None, 0, 2),
            ("joined", pyodbc.SQL_TYPE_TIMESTAMP, 23, 3, 1, 3),
        ],
    )

    keys = [(row.column_name, row.key_seq) for row in cursor.primaryKeys("order_line")]
    check("primaryKeys('order_line')", keys, [("line_no", 1), ("order_id", 2)])

    moment = datetime.datetime(2024, 2, 29, 18, 29, 59, 123000)
    cursor.execute("INSERT INTO customer (id, name, joined) VALUES (?, ?, ?)", 1, "Ada", moment)
    joined, text = cursor.execute("SELECT joined, CAST(joined AS VARCHAR(30)) FROM customer").fetchone()
    check("timestamp read back", joined, moment)
    check("timestamp as stored", text, "2024-02-29 18:29:59.123")
    connection.close()


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        main(sys.argv[1])
    except pyodbc.Error as error:
        failures.append(f"ODBC error: {error}")
    for failure in failures:
        print(failure, file=sys.stderr)
    sys.exit(1 if failures else 0)
