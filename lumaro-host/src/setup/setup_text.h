// Everything the setup program says, in Korean and English, and the shape
// of its report. Each message is one pair; "{}" slots are filled with the
// same values in both languages. Pure text; printing is setup_console_win.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lumaro {

struct Bilingual {
  std::string_view ko;
  std::string_view en;
};

namespace setup_text {

// Steps.
inline constexpr Bilingual kCheckPackage{"설치 파일 확인: {}", "Checking the package: {}"};
inline constexpr Bilingual kCopy{"새 파일 복사: {}", "Copying the new files to {}"};
inline constexpr Bilingual kStopHost{"실행 중인 Lumaro 종료, 남은 패널 해제 (--quit)",
                                     "Stopping the running Lumaro and releasing its panels (--quit)"};
inline constexpr Bilingual kSwap{"프로그램 폴더 교체: {}", "Putting the new files in place: {}"};
inline constexpr Bilingual kRunValue{"로그온할 때 자동 시작 등록 (HKCU\\...\\Run), 설정 > 앱 목록에 추가",
                                     "Starting Lumaro at logon for this user (HKCU\\...\\Run), listing it in Settings > Apps"};
inline constexpr Bilingual kRegisterBrowser{"브라우저 연결 등록 (--register-browser)",
                                            "Registering the browser bridge (--register-browser)"};
inline constexpr Bilingual kStartHost{"Lumaro 시작: {}", "Starting Lumaro: {}"};
inline constexpr Bilingual kUnregisterBrowser{"브라우저 연결 해제 (--unregister-browser)",
                                              "Unregistering the browser bridge (--unregister-browser)"};
inline constexpr Bilingual kRemoveBrowserKeys{"남은 브라우저 연결 등록 삭제", "Removing what is left of the browser bridge"};
inline constexpr Bilingual kRemoveProgram{"프로그램 파일 삭제: {}", "Removing the program files in {}"};
inline constexpr Bilingual kRemoveEntryPoints{"제거 프로그램(uninstall.cmd), 설정 > 앱 목록의 Lumaro, 로그온 자동 시작 삭제",
                                              "Removing the uninstaller (uninstall.cmd), the Settings > Apps entry and the logon start"};
inline constexpr Bilingual kRemoveRunValue{"로그온 자동 시작 해제, 설정 > 앱 목록에서 빼기",
                                           "Removing the logon start and the Settings > Apps entry"};
inline constexpr Bilingual kRemoveData{"사용자 데이터 삭제: {}", "Removing your data in {}"};

// Step outcomes.
inline constexpr Bilingual kDone{"완료", "done"};
inline constexpr Bilingual kFailed{"실패", "FAILED"};
inline constexpr Bilingual kSkippedNothingThere{"건너뜀 (해당 없음)", "skipped (nothing to do)"};
inline constexpr Bilingual kKeptForRetry{"남겨 둠 (다시 제거할 수 있도록)", "kept, so that you can run the removal again"};

// Errors and notes.
inline constexpr Bilingual kNoLocalAppData{
    "LOCALAPPDATA 환경 변수가 없어 설치 위치를 정할 수 없습니다.",
    "LOCALAPPDATA is not set, so there is no per-user folder to install into."};
inline constexpr Bilingual kPackageIncomplete{
    "설치 파일 {} 이(가) 없습니다. 압축 파일을 모두 푼 다음, 풀린 폴더에서 install.cmd 를 실행하십시오.",
    "The package file {} is missing. Extract the whole archive, then run install.cmd from the extracted folder."};
inline constexpr Bilingual kInstallFromProgramDir{
    "설치된 폴더에서는 설치할 수 없습니다. 내려받은 압축 파일을 푼 폴더에서 install.cmd 를 실행하십시오.",
    "Setup cannot install from the installed folder itself. Run install.cmd from the extracted archive."};
inline constexpr Bilingual kCannotWrite{"설치 폴더에 쓸 수 없습니다: {} ({})",
                                        "Cannot write to the install folder {} ({})"};
inline constexpr Bilingual kQuitNotRun{"lumaro-host.exe --quit 을(를) 실행하지 못했습니다: {}",
                                       "Could not run lumaro-host.exe --quit: {}"};
inline constexpr Bilingual kHostStillRunning{
    "Lumaro 가 끝나지 않았습니다. Ctrl+Alt+Shift+F12 를 누르거나 Windows 를 다시 시작한 다음 다시 실행하십시오.",
    "Lumaro did not stop. Press Ctrl+Alt+Shift+F12 or restart Windows, then run this again."};
inline constexpr Bilingual kSwapFailed{
    "프로그램 폴더를 바꾸지 못했습니다: {} ({}). Lumaro 패널이 열린 프로그램과 Lumaro 확장을 쓰는 브라우저를 닫고 다시 실행하십시오.",
    "Could not replace the program folder {} ({}). Close the programs that show a Lumaro panel and any browser that "
    "uses the Lumaro extension, then run this again."};
inline constexpr Bilingual kNothingChanged{"바뀐 것은 없습니다. 이전 설치는 그대로 동작합니다.",
                                           "Nothing was changed; the previous installation keeps working."};
inline constexpr Bilingual kStranded{
    "프로그램 폴더를 바꾸다가 멈췄습니다. 지금 {} 은(는) 없습니다. 이전 버전은 {} 에, 새 버전은 {} 에 있습니다 ({}). "
    "Lumaro 패널이 열린 프로그램과 Lumaro 확장을 쓰는 브라우저를 닫고 install.cmd 를 다시 실행하십시오. 이전 버전을 제자리에 "
    "돌려놓은 다음 새 버전을 설치합니다.",
    "Setup stopped half-way through replacing the program folder. There is no {} now: the previous version is in {}, "
    "the new one in {} ({}). Close the programs that show a Lumaro panel and any browser that uses the Lumaro "
    "extension, then run install.cmd again: it puts the previous version back first, then installs the new one."};
inline constexpr Bilingual kRestored{"지난번에 끝나지 않은 교체를 되돌렸습니다: {}",
                                     "Put back the installation an earlier setup left in {}"};
inline constexpr Bilingual kUserEntriesInBackup{
    "직접 넣은 항목을 새 프로그램 폴더로 옮기지 못해 {} 에 그대로 두었습니다: {}. 그 항목을 쓰는 프로그램을 닫은 다음 "
    "직접 옮기십시오. 이 폴더는 지우지 않습니다.",
    "What you put into the program folder yourself could not be moved to the new one and stays in {}: {}. Close the "
    "program that uses it, then move it yourself; that folder is not deleted."};
inline constexpr Bilingual kBackupHoldsUserEntries{
    "{} 에 직접 넣은 항목이 남아 있습니다: {}. 그 항목을 옮기거나 지운 다음 install.cmd 를 다시 실행하십시오.",
    "{} still holds what you put there yourself: {}. Move or delete it, then run install.cmd again."};
inline constexpr Bilingual kOldCopyLeft{"이전 파일 일부가 {} 에 남았습니다 ({}). 다음 설치 때 지웁니다.",
                                        "Some old files were left in {} ({}); the next install removes them."};
inline constexpr Bilingual kRunValueFailed{"자동 시작을 등록하지 못했습니다: {}",
                                           "Could not register the logon start: {}"};
inline constexpr Bilingual kAppsEntryFailed{"설정 > 앱 목록에 넣지 못했습니다: {}. uninstall.cmd 로는 제거할 수 있습니다.",
                                            "Could not list Lumaro in Settings > Apps: {}. uninstall.cmd still removes it."};
inline constexpr Bilingual kRegisterFailed{
    "브라우저 연결을 등록하지 못했습니다 (종료 코드 {}). 까닭은 로그 폴더 {} 에 있습니다. 프로그램 안의 패널은 이것 없이도 동작합니다.",
    "The browser bridge was not registered (exit code {}); the log folder {} says why. The panels inside programs "
    "work without it."};
inline constexpr Bilingual kUnregisterFailed{
    "브라우저 연결을 해제하지 못했습니다 (종료 코드 {}). 까닭은 로그 폴더 {} 에 있습니다.",
    "The browser bridge was not unregistered (exit code {}); the log folder {} says why."};
inline constexpr Bilingual kProgramNotRun{"{} 을(를) 실행하지 못했습니다: {}", "Could not run {}: {}"};
inline constexpr Bilingual kHostEnded{"Lumaro 가 시작하자마자 끝났습니다 (종료 코드 {}). 로그 폴더 {} 를 확인하십시오.",
                                      "Lumaro ended right after it started (exit code {}). See the log folder {}."};
inline constexpr Bilingual kHostNotReady{"Lumaro 가 제때 준비되지 않았습니다. 로그 폴더 {} 를 확인하십시오.",
                                         "Lumaro did not get ready in time. See the log folder {}."};
inline constexpr Bilingual kInstalled{"설치를 마쳤습니다: {}. Lumaro 가 실행 중이며 로그온할 때마다 시작됩니다.",
                                      "Installed in {}. Lumaro is running and starts at every logon."};
inline constexpr Bilingual kGuide{"사용 안내 (브라우저로 여십시오): {}", "User guide (open it in a browser): {}"};
inline constexpr Bilingual kInstalledWithFailures{"설치했지만 {}개 단계가 실패했습니다 (위의 오류 참고).",
                                                  "Installed, but {} step(s) failed (see the errors above)."};
inline constexpr Bilingual kInstallFailed{"설치하지 못했습니다.", "Setup failed."};
inline constexpr Bilingual kUninstallFromProgramDir{
    "설치된 폴더 안의 프로그램으로는 제거할 수 없습니다. 그 폴더의 uninstall.cmd 를 실행하십시오.",
    "The program folder cannot be removed by a program inside it. Run uninstall.cmd from that folder."};
inline constexpr Bilingual kNotInstalled{"Lumaro 가 설치되어 있지 않습니다: {}", "Lumaro is not installed in {}"};
inline constexpr Bilingual kNoHostToAsk{"{} 이(가) 없어 이 단계를 할 수 없습니다.",
                                        "{} is missing, so this step cannot be done."};
inline constexpr Bilingual kRemoveFailed{"지우지 못했습니다: {} ({})", "Could not remove {} ({})"};
inline constexpr Bilingual kHeldFile{"다른 프로그램이 쓰고 있어 지우지 못했습니다: {}",
                                     "Could not remove {}: another program has it open"};
inline constexpr Bilingual kHeldBy{"쓰고 있는 프로그램: {}", "Open in: {}"};
inline constexpr Bilingual kHeldFilesMore{"그 밖에 {}개 파일도 지우지 못했습니다.", "{} more file(s) could not be removed."};
inline constexpr Bilingual kCloseBrowser{
    "Lumaro 확장을 쓰는 브라우저(Edge, Chrome 등)의 창을 모두 닫으십시오.",
    "Close every window of the browser that uses the Lumaro extension (Edge, Chrome and the like)."};
inline constexpr Bilingual kClosePanelPrograms{
    "Lumaro 패널이 떠 있던 프로그램(한글, 메모장 등)을 모두 닫으십시오.",
    "Close the programs that showed a Lumaro panel (Hangul, Notepad and the like)."};
inline constexpr Bilingual kCloseHolder{"이 파일을 연 프로그램을 닫으십시오.", "Close the program that has this file open."};
inline constexpr Bilingual kUninstallIncomplete{
    "제거를 끝내지 못했습니다. 위에 적힌 프로그램을 닫은 다음 다시 제거하십시오: {} 를 실행하거나, 설정 > 앱 에서 "
    "Lumaro 를 제거합니다.",
    "Lumaro is not fully removed. Close the programs named above, then remove it again: run {}, or remove Lumaro in "
    "Settings > Apps."};
inline constexpr Bilingual kUserEntriesKept{"직접 넣은 항목은 남겨 두었습니다: {}",
                                            "Kept what you put there yourself: {}"};
inline constexpr Bilingual kDataKept{
    "설정, 대상 목록, 로그와 AI 도구(Claude, Gemini)의 로그인 정보는 {} 에 남겨 두었습니다. 이것까지 지우려면 "
    "내려받은 압축 파일을 푼 폴더에서 uninstall-all.cmd 를 실행하거나 그 폴더를 직접 지우십시오.",
    "Your settings, target list, logs and the AI tools' sign-ins (Claude, Gemini) stay in {}. To remove them too, "
    "run uninstall-all.cmd from the folder you extracted the downloaded archive into, or delete that folder yourself."};
inline constexpr Bilingual kDataRemoved{"사용자 데이터를 지웠습니다.", "Your data is removed."};
inline constexpr Bilingual kUninstalled{"제거를 마쳤습니다.", "Lumaro is removed."};
inline constexpr Bilingual kUninstalledWithFailures{"제거했지만 {}개 단계가 실패했습니다 (위의 오류 참고).",
                                                    "Removed, but {} step(s) failed (see the errors above)."};
inline constexpr Bilingual kUninstallFailed{"제거하지 못했습니다.", "Uninstall failed."};
inline constexpr Bilingual kUsage{
    "사용법: lumaro-setup.exe install | uninstall [--remove-data]",
    "Usage: lumaro-setup.exe install | uninstall [--remove-data]"};

}  // namespace setup_text

// What to close when a file of the program folder is held open, by the
// file's name: the host is held by a browser's relay, the panel DLL by an
// application that showed a panel.
const Bilingual& held_file_advice(std::wstring_view file_name) noexcept;

// The message with its slots filled: "<ko>\n<en>".
struct FilledText {
  std::string ko;
  std::string en;
};
FilledText fill(const Bilingual& text, std::initializer_list<std::string_view> values);

// "[2/7] 새 파일 복사: D:\x\n      Copying the new files to D:\x\n": a step's
// heading, numbered, Korean first.
std::string step_heading(int index, int total, const FilledText& text);
// "      완료 / done\n" and the like, under a heading.
std::string step_outcome(const Bilingual& outcome);
// "      오류: ...\n      Error: ...\n"
std::string error_lines(const FilledText& text);
// "      ...\n      ...\n": a note under a step, or the closing lines.
std::string note_lines(const FilledText& text);

}  // namespace lumaro
