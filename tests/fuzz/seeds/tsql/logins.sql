create login ordinary with password = 'Pass-1234', check_policy = off
use Sales create user ordinary for login ordinary alter role db_backupoperator add member ordinary
execute as login = 'ordinary' select suser_sname(), is_member('db_owner') revert