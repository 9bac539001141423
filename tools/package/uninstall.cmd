@echo off
rem Removes Lumaro for the current user. The same script under the name
rem uninstall-all.cmd (the archive and the program folder carry both) also
rem removes the user's data: settings, target list, logs and the AI tools'
rem sign-ins, as "uninstall.cmd --remove-data" does. The setup program runs from a
rem copy in the temporary folder, because this folder, this script included,
rem is deleted while it runs; the last lines are one block, which cmd reads
rem whole before the script is gone. Saved as UTF-8 with CRLF line ends.
setlocal
rem In a .cmd file "set" clears ERRORLEVEL, so the flags that keep the setup
rem program's exit code are cleared here, before it runs.
set "LUMARO_E1="
set "LUMARO_E2="
set "LUMARO_DATA="
if /i "%~n0"=="uninstall-all" set "LUMARO_DATA=--remove-data"
set "LUMARO_ARCH=x86"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "LUMARO_ARCH=x64"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "LUMARO_ARCH=x64"
set "LUMARO_SETUP=%~dp0%LUMARO_ARCH%\lumaro-setup.exe"
set "LUMARO_COPY=%TEMP%\lumaro-uninstall-%RANDOM%%RANDOM%.exe"
if not exist "%LUMARO_SETUP%" goto missing
copy /y "%LUMARO_SETUP%" "%LUMARO_COPY%" >nul
if errorlevel 1 goto nocopy
cd /d "%TEMP%"
(
  "%LUMARO_COPY%" uninstall %LUMARO_DATA% %*
  if errorlevel 2 (set "LUMARO_E2=1") else if errorlevel 1 set "LUMARO_E1=1"
  del /f /q "%LUMARO_COPY%" >nul 2>&1
  if not defined LUMARO_NO_PAUSE pause
  if defined LUMARO_E2 exit /b 2
  if defined LUMARO_E1 exit /b 1
  exit /b 0
)

:missing
chcp 65001 >nul
echo 제거 프로그램이 없습니다: %LUMARO_SETUP%
echo The setup program is missing: %LUMARO_SETUP%
goto fail

:nocopy
chcp 65001 >nul
echo 임시 폴더에 복사하지 못했습니다: %LUMARO_COPY%
echo Could not copy the setup program to the temporary folder: %LUMARO_COPY%

:fail
if not defined LUMARO_NO_PAUSE pause
exit /b 1
