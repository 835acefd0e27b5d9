-- The names of the triggers of the table table_name, in the column c1.
SELECT name AS c1 FROM sqlite_master WHERE type = 'trigger' AND tbl_name = '!table_name'
