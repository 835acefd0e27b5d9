/*
 * Presents SQLite's own schema, together with the standin_user and standin_event tables, as a set
 * of system catalogue views. The views compute their rows when queried, so later changes to
 * tables, triggers, users or events show up without another install. They are temporary: they
 * belong to one connection and are not stored in the database file, so each connection that needs
 * them has to run install itself.
 */
#include "standin/CatalogueViews.h"

#include "standin/SqliteQuery.h"

namespace standin {

// The list repeats the names created in install() and must be changed along with them. It is built
// once, so the reference stays valid between calls.
const std::vector<std::string> &CatalogueViews::viewNames()
{
    static const std::vector<std::string> names = {"syscolumn",   "syscolumns",  "sysevent",
                                                   "systable",    "systrigger",  "sysuser",
                                                   "sysuserlist", "sysuserperm", "sysuserperms"};
    return names;
}

// Running it again on a connection keeps the views already there. SQLite resolves a view's names
// on use, so standin_trigger_part and the standin tables must exist by the time a view that needs
// them is queried, not yet here.
void CatalogueViews::install(sqlite3 *db)
{
    // The rowid in sqlite_master serves as table_id, which links systable, syscolumn and
    // systrigger; a trigger on a view gets NULL. SQLite numbers columns from 0, so cid 0 becomes
    // column 1. Underscores in the patterns are escaped because a bare one matches any character.
    // Names starting with standin_ get creator 0 or SYS, others 1 or dba. Password hashes are not
    // passed on: a set one shows as a fixed mask, a missing one as NULL.
    SqliteQuery::execute(db, R"SQL(
CREATE TEMP VIEW IF NOT EXISTS systable AS
SELECT m.rowid AS table_id,
       0 AS file_id,
       NULL AS count,
       CASE WHEN m.name LIKE 'standin\_%' ESCAPE '\' THEN 0 ELSE 1 END AS creator,
       m.name COLLATE NOCASE AS table_name,
       CASE m.type WHEN 'view' THEN 'VIEW' ELSE 'BASE' END AS table_type,
       CASE m.type WHEN 'view' THEN m.sql END AS view_def,
       NULL AS remarks,
       'N' AS replicate,
       m.sql AS source
FROM main.sqlite_master m
WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\';

CREATE TEMP VIEW IF NOT EXISTS syscolumn AS
SELECT m.rowid AS table_id,
       p.cid + 1 AS column_id,
       CASE WHEN p.pk > 0 THEN 'Y' ELSE 'N' END AS pkey,
       CASE WHEN p."notnull" THEN 'N' ELSE 'Y' END AS nulls,
       p.name COLLATE NOCASE AS column_name,
       p.type AS domain_name,
       p.dflt_value AS "default",
       NULL AS remarks
FROM main.sqlite_master m, pragma_table_info(m.name, 'main') p
WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\';

CREATE TEMP VIEW IF NOT EXISTS syscolumns AS
SELECT CASE WHEN m.name LIKE 'standin\_%' ESCAPE '\' THEN 'SYS' ELSE 'dba' END AS creator,
       p.name COLLATE NOCASE AS cname,
       m.name COLLATE NOCASE AS tname,
       lower(p.type) AS coltype,
       CASE WHEN p."notnull" THEN 'N' ELSE 'Y' END AS nulls,
       0 AS length,
       0 AS syslength,
       CASE WHEN p.pk > 0 THEN 'Y' ELSE 'N' END AS in_primary_key,
       p.cid + 1 AS colno,
       p.dflt_value AS default_value,
       'R' AS column_kind,
       NULL AS remarks
FROM main.sqlite_master m, pragma_table_info(m.name, 'main') p
WHERE m.type IN ('table', 'view') AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\';

CREATE TEMP VIEW IF NOT EXISTS systrigger AS
SELECT t.rowid AS trigger_id,
       (SELECT b.rowid FROM main.sqlite_master b WHERE b.type = 'table' AND b.name = t.tbl_name) AS table_id,
       standin_trigger_part(t.sql, 'event') AS event,
       standin_trigger_part(t.sql, 'time') AS trigger_time,
       NULL AS trigger_order,
       t.name COLLATE NOCASE AS trigger_name,
       t.sql AS trigger_defn,
       NULL AS remarks,
       t.sql AS source
FROM main.sqlite_master t
WHERE t.type = 'trigger';

CREATE TEMP VIEW IF NOT EXISTS sysuserperm AS
SELECT user_id, user_name,
       CASE WHEN password_hash IS NULL THEN NULL ELSE '********' END AS password,
       resourceauth, dbaauth, scheduleauth, user_group, 'N' AS publishauth, remotedbaauth, remarks
FROM main.standin_user;

CREATE TEMP VIEW IF NOT EXISTS sysuserperms AS
SELECT user_id, user_name, resourceauth, dbaauth, scheduleauth, user_group, 'N' AS publishauth,
       remotedbaauth, remarks
FROM main.standin_user;

CREATE TEMP VIEW IF NOT EXISTS sysuserlist AS
SELECT user_id, user_name AS name, user_name, resourceauth, dbaauth, scheduleauth, user_group,
       'N' AS publishauth, remotedbaauth, remarks
FROM main.standin_user;

CREATE TEMP VIEW IF NOT EXISTS sysuser AS
SELECT user_id, user_id AS object_id, user_name,
       CASE WHEN password_hash IS NULL THEN NULL ELSE '********' END AS password,
       'Standard' AS login_mode, NULL AS password_creation_time, 0 AS failed_login_attempts,
       remarks AS user_type
FROM main.standin_user;

CREATE TEMP VIEW IF NOT EXISTS sysevent AS
SELECT event_id, event_id AS object_id, event_name, enabled, NULL AS location, 'S' AS event_type,
       creator, source AS action, NULL AS external_action, NULL AS condition, NULL AS remarks,
       source, created
FROM main.standin_event;
)SQL");
}

} // namespace standin
