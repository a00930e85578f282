@ECHO OFF
REM KuLodP_D.BAT - loads the monitor KuRes(tm) and then the saved in-memory
REM directory KuDir.SAV into it, so that counting goes on where it stopped.
REM
REM Put the two lines
REM     CD \KU
REM     CALL KuLodP_D
REM into AUTOEXEC.BAT (with the package directory you installed into), or run
REM this file from the directory that holds KuDir.SAV. Arguments are passed
REM on to KuRes, for example a table size: KuLodP_D 500
KURES %1 %2 %3
KUDIR @A @L Y @X Y
