declare @n int exec sp_executesql N'select @m = count(*) from sys.databases', N'@m int output', @m = @n output
exec('use inventory dbcc shrinkfile(2, 1)') select @@error, @@rowcount, @n