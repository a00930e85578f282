@ECHO OFF
REM KuSv2Dsk.BAT - saves the in-memory directory of KuRes(tm) to diskette.
REM
REM KuDir(tm) writes KuDir.SAV into the directory it is started in; the file
REM is then copied to the diskette in drive A:, or to the drive or directory
REM given as the argument, for example: KuSv2Dsk B:
REM
REM The arguments of KUDIR are keys typed in advance: Alt+A opens the Action
REM menu, Alt+S saves the directory to disk, Alt+X and Y leave KuDir again.
KUDIR @A @S @X Y
IF "%1"=="" COPY KuDir.SAV A:\
IF NOT "%1"=="" COPY KuDir.SAV %1
