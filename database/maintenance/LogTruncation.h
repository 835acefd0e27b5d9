#pragma once

class TDMDatabase;

// Empties the transaction log of the connected SQL Anywhere database through the installed script
// "truncate_log.sql", after the alert "Truncate Database Log file". Never raises: failures of the
// run are logged only.
void TruncateLog(TDMDatabase &module);

// The Truncate Log command of the module.
void ActionDatabaseTruncateLogExecute(TDMDatabase &module);
