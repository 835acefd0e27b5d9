-- Writes a copy of the connected database into the folder given as argument 1, once no
-- transaction is open.
BACKUP DATABASE DIRECTORY '&1' WAIT BEFORE START;
