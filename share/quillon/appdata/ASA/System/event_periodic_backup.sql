-- Backs the database up into backup_folder every interval minutes from start_time on.
CREATE EVENT "event_periodic_backup"
SCHEDULE START TIME '!start_time' EVERY !interval MINUTES
HANDLER
BEGIN
    BACKUP DATABASE DIRECTORY '!backup_folder'
END
