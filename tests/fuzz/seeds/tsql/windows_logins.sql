create login [QUORVEL\alice] from windows with default_database = master
alter server role sysadmin add member [QUORVEL\alice]
select name, type, type_desc from sys.server_principals where type_desc = N'WINDOWS_LOGIN'
select system_user, suser_sname(), is_srvrolemember('sysadmin', N'QUORVEL\alice')
drop login [QUORVEL\alice]
