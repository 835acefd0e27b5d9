CREATE TABLE IF NOT EXISTS app_settings (
    "group"   TEXT NOT NULL,
    id        TEXT NOT NULL,
    data_type INTEGER NOT NULL DEFAULT 1,
    value     TEXT
);
