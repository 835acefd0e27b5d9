-- The names of the triggers of the table table_name, in the column c1.
SELECT t.trigger_name AS c1
FROM SYS.SYSTRIGGER t JOIN SYS.SYSTABLE b ON t.table_id = b.table_id
WHERE b.table_name = '!table_name'
