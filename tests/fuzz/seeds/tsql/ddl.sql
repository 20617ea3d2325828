create database [Stock [2024]]] on (name = N'stock', filename = N'D:\data\stock.mdf', size = 8MB)
log on (name = stock_log, filename = 'D:\data\stock_log.ldf', size = 2MB, maxsize = unlimited, filegrowth = 10%)
go
alter database [Stock [2024]]] set recovery simple
drop database [Stock [2024]]]