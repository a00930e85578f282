@ECHO OFF
REM KuLodPgm.BAT - loads the resident file usage monitor KuRes(tm).
REM
REM Arguments are passed on to KuRes: a table size of 10 to 700 entries (100
REM without one), "n" for no counter on the screen, "/" for a monochrome
REM screen, for example: KuLodPgm 300 n
KURES %1 %2 %3
