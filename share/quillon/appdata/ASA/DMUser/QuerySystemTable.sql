SELECT *
FROM "SYS"."SYSTABLE"
WHERE "creator" = (SELECT "user_id" FROM "SYS"."SYSUSERPERMS" WHERE "user_name" = 'dba')
