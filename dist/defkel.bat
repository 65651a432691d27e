@echo off
rem kel.bat: starts the KEL development shell with the settings of this
rem installation. Written by kelsetup from defkel.bat; the five lines below
rem hold its answers: compiler root, installation directory, editor, the
rem verbose mark (v) and the optimizer mark (K).
set KXAD=C:\ADA\
set KEL=C:\ADA\BIN\
set KXEDT=Quill
set KXVB=
set KXO=
path %path%;%KEL%
%KEL%kel %1
