-- Empties the transaction log of the connected database without backing anything up.
BACKUP DATABASE DIRECTORY '' TRANSACTION LOG ONLY TRANSACTION LOG TRUNCATE;
