SELECT "user_id", "user_name", "password", "resourceauth", "dbaauth", "remotedbaauth", "user_group", "remarks"
FROM "SYS"."SYSUSERPERM"
ORDER BY "user_name" ASC, "user_group" ASC
