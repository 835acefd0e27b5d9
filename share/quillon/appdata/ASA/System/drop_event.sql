-- Drops the event event_name.
DROP EVENT "!event_name"
