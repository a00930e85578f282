@ECHO OFF
REM KuLodDir.BAT - loads the saved in-memory directory back into KuRes(tm).
REM
REM KuDir(tm) reads KuDir.SAV from the directory it is started in, so run this
REM file from the directory that holds KuDir.SAV (normally the package
REM directory, for example C:\KU). KuRes(tm) must already be loaded; use
REM KuLodP_D.BAT to load both.
REM
REM The arguments of KUDIR are keys typed in advance: Alt+A opens the Action
REM menu, Alt+L loads the directory from disk, Y answers the question
REM "Overwrite - Are you sure?", Alt+X and Y leave KuDir again.
KUDIR @A @L Y @X Y
