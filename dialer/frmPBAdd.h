#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
struct Core;

// Adds one phone book entry: a name and a number, neither validated (an empty
// field is stored as blanks). OK hands them to `store`, which writes the entry
// and says whether it did; the window closes only then. Cancel closes without
// change. No close box.
class frmPBAdd : public QDialog {
public:
    using Store = std::function<bool(const QString& name, const QString& tele)>;
    frmPBAdd(Core& core, Store store, QWidget* parent = nullptr);
    ~frmPBAdd() override;

    QLineEdit* Text1 = nullptr; // name
    QLineEdit* Text2 = nullptr; // number
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    Store m_store;
};
