@echo off
rem run_all.bat: corvel on every listing (*.lis, or gzip-compressed *.lis.gz)
rem of the folder it is run in,
rem each in a folder of its own, out\NAME\, which then holds the run's
rem histories and console.txt, the console of its run, even when it fails.
rem Run it where it is, from a console in the listings' folder:
rem   C:\Tools\corvel-1.1.0-windows-x86_64\run_all.bat [CORVEL.EXE]
rem It takes corvel.exe from its own folder unless another is named. Names
rem may hold blanks and letters outside ASCII (not % or ^). Its own files go
rem to out\.corvel-batch\; a listing .corvel-batch.lis gets out\.corvel-batch.lis\.
rem Exit status: 0 when every run succeeded (or there was no listing), 1 when
rem one failed (out\.corvel-batch\failed.txt names its listing), 2 when corvel.exe
rem does not run.
setlocal
set "corvel=%~1"
if "%corvel%"=="" set "corvel=%~dp0corvel.exe"
"%corvel%" --version > nul 2>&1
if errorlevel 1 (
  echo run_all.bat: %corvel% does not run; name corvel.exe as the argument. No run started.
  exit /b 2
)
set listings=0
if exist *.lis set listings=1
if exist *.lis.gz set listings=1
if %listings%==0 (
  echo run_all.bat: no listing ^(*.lis, *.lis.gz^) in %CD%; nothing to run.
  exit /b 0
)
rem UTF-8, so that every letter of a name reaches corvel as it is.
chcp 65001 > nul
if not exist out\.corvel-batch mkdir out\.corvel-batch
type nul > out\.corvel-batch\failed.txt
set failed=0
for %%f in (*.lis *.lis.gz) do call :run "%%~ff" "%%~nf" "%%~nxf"
del out\.corvel-batch\answers.txt 2> nul
exit /b %failed%

rem One listing: its full path, its name without its last extension, its
rem whole name.
:run
set "folder=%~2"
if /i "%~x3"==".gz" set "folder=%folder:~0,-4%"
if /i "%folder%"==".corvel-batch" set "folder=%~3"
if not exist "out\%folder%" mkdir "out\%folder%"
> out\.corvel-batch\answers.txt echo "%~1"
>> out\.corvel-batch\answers.txt echo 2
>> out\.corvel-batch\answers.txt echo 101
pushd "out\%folder%"
"%corvel%" < ..\.corvel-batch\answers.txt > console.txt
if errorlevel 1 (
  set failed=1
  >> ..\.corvel-batch\failed.txt echo "%~1"
)
popd
exit /b 0
