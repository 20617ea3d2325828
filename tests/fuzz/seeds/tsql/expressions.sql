declare @i int = 0, @s varchar(20) = 'a''b' /* nested /* comment */ */
while @i < 3 begin set @i = @i + 1; set @s = @s + cast(@i as varchar(10)) end
select @i as n, len(@s), upper(N'ü'), isnull(null, 7) * (2 + 3) % 4, case when @i > 2 then 'y' else 'n' end -- done
if exists (select 1 from sys.databases where name = db_name()) print 'here' else raiserror('no', 16, 1)