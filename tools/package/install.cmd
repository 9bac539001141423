@echo off
rem Installs Lumaro for the current user, or upgrades it in place: runs the
rem setup program built for this Windows (64-bit or 32-bit). No administrator
rem rights, nothing downloaded. Saved as UTF-8 with CRLF line ends.
setlocal
rem In a .cmd file "set" clears ERRORLEVEL, so the flags that keep the setup
rem program's exit code are cleared here, before it runs.
set "LUMARO_E1="
set "LUMARO_E2="
set "LUMARO_ARCH=x86"
if /i "%PROCESSOR_ARCHITECTURE%"=="AMD64" set "LUMARO_ARCH=x64"
if /i "%PROCESSOR_ARCHITEW6432%"=="AMD64" set "LUMARO_ARCH=x64"
set "LUMARO_SETUP=%~dp0%LUMARO_ARCH%\lumaro-setup.exe"
if not exist "%LUMARO_SETUP%" goto missing
"%LUMARO_SETUP%" install %*
goto finish

:missing
chcp 65001 >nul
echo 설치 프로그램이 없습니다: %LUMARO_SETUP%
echo 압축 파일을 모두 푼 다음, 풀린 폴더에서 install.cmd 를 실행하십시오.
echo The setup program is missing: %LUMARO_SETUP%
echo Extract the whole archive, then run install.cmd from the extracted folder.
cmd /c exit 1

:finish
if errorlevel 2 (set "LUMARO_E2=1") else if errorlevel 1 set "LUMARO_E1=1"
if not defined LUMARO_NO_PAUSE pause
if defined LUMARO_E2 exit /b 2
if defined LUMARO_E1 exit /b 1
exit /b 0
