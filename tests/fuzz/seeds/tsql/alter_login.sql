create login clerk with password = 'Clerk-pw-1', default_database = master, check_expiration = on
alter login clerk with password = 'Clerk-pw-2' old_password = 'Clerk-pw-1'
alter login clerk with password = 'Clerk-pw-3' must_change, check_policy = on
alter login clerk with default_database = msdb, default_language = us_english, name = teller
alter login teller disable
alter login teller enable
select name, principal_id, sid, is_disabled, default_database_name from sys.server_principals
select is_policy_checked, is_expiration_checked from sys.sql_logins
select role_principal_id, member_principal_id from sys.server_role_members
select loginproperty('teller', 'IsMustChange'), loginproperty('teller', 'PasswordLastSetTime')
drop login teller
