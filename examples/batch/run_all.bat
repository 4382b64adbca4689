@echo off
rem run_all.bat: corvel on every listing (*.lis) of the folder it is run in,
rem each in a folder of its own, out\NAME\, which then holds the run's
rem histories and console.txt, the console of its run, even when it fails.
rem Names may hold blanks and letters outside ASCII (not % or ^).
rem   run_all.bat [CORVEL.EXE]      (default: corvel.exe beside this file)
rem Exit status: 0 when every run succeeded, 1 when one failed.
setlocal
set "corvel=%~1"
if "%corvel%"=="" set "corvel=%~dp0corvel.exe"
rem UTF-8, so that every letter of a name reaches corvel as it is.
chcp 65001 > nul
if not exist out mkdir out
set failed=0
for %%f in (*.lis) do call :run "%%~ff" "%%~nf"
del out\answers.txt 2> nul
exit /b %failed%

rem One listing: its full path, its name without .lis.
:run
if not exist "out\%~2" mkdir "out\%~2"
> out\answers.txt echo "%~1"
>> out\answers.txt echo 2
>> out\answers.txt echo 101
pushd "out\%~2"
"%corvel%" < ..\answers.txt > console.txt
if errorlevel 1 set failed=1
popd
exit /b 0
