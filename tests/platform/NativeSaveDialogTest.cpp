#include <QtUserPrompts.h>
#include <windows.h>

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string_view>

// Windows' own save dialog, which the program shows there, answered through
// its controls as a person would: a name typed into the file name field and
// "Speichern", or "Abbrechen".
// The file name field, edt1 of the common dialog controls.
constexpr int kFileNameField = 0x480;

class NativeSaveDialogTest : public QObject {
  Q_OBJECT

 private:
  QWidget owner_;

  static BOOL CALLBACK RememberDialog(HWND window, LPARAM found) {
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (IsWindowVisible(window) && std::wstring_view(className) == L"#32770") {
      *reinterpret_cast<HWND*>(found) = window;
      return FALSE;
    }
    return TRUE;
  }

  // Waits in the dialog's own message loop until it shows, then answers it.
  static void AnswerWhenShown(const std::function<void(HWND)>& answer) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
      HWND dialog = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), &RememberDialog, reinterpret_cast<LPARAM>(&dialog));
      if (dialog != nullptr) {
        poll->deleteLater();
        poll->stop();
        answer(dialog);
      }
    });
    poll->start();
  }

  static void Press(HWND dialog, int button) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, button)));
  }

 private slots:
  void aTypedNameIsSavedInTheGivenFolderAsATextFile() {
    QTemporaryDir folder;
    AnswerWhenShown([](HWND dialog) {
      SetWindowTextW(GetDlgItem(dialog, kFileNameField), L"bestellung");
      Press(dialog, IDOK);
    });
    QtUserPrompts prompts(&owner_);

    const std::optional<QString> chosen = prompts.AskSaveFileName(folder.path());

    QVERIFY(chosen.has_value());
    QCOMPARE(QDir::cleanPath(*chosen), QDir(folder.path()).filePath(QStringLiteral("bestellung.txt")));
  }

  void cancellingChoosesNothing() {
    QTemporaryDir folder;
    AnswerWhenShown([](HWND dialog) { Press(dialog, IDCANCEL); });
    QtUserPrompts prompts(&owner_);

    QCOMPARE(prompts.AskSaveFileName(folder.path()), std::nullopt);
  }
};

QTEST_MAIN(NativeSaveDialogTest)
#include "NativeSaveDialogTest.moc"
