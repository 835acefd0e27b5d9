-- Backs the connected database and its transaction log up into the folder given as argument 1.
BACKUP DATABASE DIRECTORY '&1';
