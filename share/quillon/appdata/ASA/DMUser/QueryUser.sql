SELECT "name", "resourceauth", "dbaauth", "scheduleauth", "user_group"
FROM "SYS"."SYSUSERLIST"
WHERE "user_group" = 'N'
ORDER BY "user_group" ASC, "name" ASC
