backup database Sales to disk = 'D:\SQLBAK\s.bak' with init backup database Sales to disk = 'D:\SQLBAK\d.bak' with init, differential
backup log Sales to disk = 'D:\SQLBAK\l.trn' with init restore headeronly from disk = 'D:\SQLBAK\s.bak'
restore verifyonly from disk = N'D:\SQLBAK\d.bak' with file = 1
restore database Copy from disk = 'D:\SQLBAK\s.bak' with norecovery, move 'Sales' to 'D:\c.mdf', move 'Sales_log' to 'D:\c.ldf', stats = 10
restore database Copy from disk = 'D:\SQLBAK\d.bak' with norecovery restore log Copy from disk = 'D:\SQLBAK\l.trn' with recovery
restore database Copy with recovery restore database Sales from disk = 'D:\SQLBAK\s.bak' with replace
