alter database Sales set single_user use Sales alter database inventory set offline alter database [O'Neil] set read_only
alter database archive_simple set emergency create database Sales_snap on (name = Sales, filename = 'D:\snap.ss') as snapshot of Sales
use master select name, state_desc, user_access_desc, is_read_only, source_database_id from sys.databases
exec ('use [inventory] dbcc shrinkfile (2, truncateonly)') select @@error
alter database Sales set multi_user with rollback immediate drop database Sales_snap alter database inventory set online
