/*
 * Drives the web access window through its own fields and buttons, and judges a save by reading
 * the settings back rather than by what the window shows. Each test owns a CoreFixture that
 * outlives the windows built on it, so a window in an inner block can be followed by a new one
 * that finds what the first stored. Setup's button and the address offered to a phone are checked
 * the same way, without a save.
 */
#include "config/SetupDialog.h"
#include "config/frmSetup.h"
#include "tests/support/CoreFixture.h"
#include "web/WebAddress.h"
#include "web/WebCertificate.h"
#include "web/WebPassword.h"
#include "web/WebSettings.h"
#include "web/frmWebAccess.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

TEST(frmWebAccessWindow, StoresTheChoicesAndOnlyAHashOfThePasswordTypedTwice)
{
    CoreFixture f;
    {
        frmWebAccess page(f.core);
        page.show();
        EXPECT_FALSE(page.chkEnabled->isChecked()) << "off by default";
        EXPECT_EQ(page.txtPort->text(), "8493");
        EXPECT_EQ(page.lblFingerprint->text(), f.core.LoadText(1433)) << "no certificate yet";
        page.chkEnabled->setChecked(true);
        page.cmdSave_Click();
        EXPECT_EQ(page.lblResult->text(), f.core.LoadText(1440)) << "on without a password";
        page.txtPassword->setText("kitchen table");
        page.txtPasswordAgain->setText("kitchen tabel");
        // The two entries differ only in the order of their last two letters, so the save has to
        // compare them whole.
        page.cmdSave_Click();
        EXPECT_EQ(page.lblResult->text(), f.core.LoadText(1431));
        EXPECT_TRUE(page.txtPassword->text().isEmpty()) << "a refused password is not kept";
        page.txtPassword->setText("kitchen table");
        page.txtPasswordAgain->setText("kitchen table");
        page.txtPort->setText("9443");
        page.cmdSave_Click();
        EXPECT_EQ(page.result(), QDialog::Accepted);
    }
    WebSettings web = ReadWebSettings(f.settings);
    EXPECT_TRUE(web.enabled);
    EXPECT_EQ(web.port, 9443);
    EXPECT_TRUE(VerifyWebPassword("kitchen table", web.passwordHash));
    // Both the right and the mistyped password contain this word, so one search covers the refused
    // save as well as the accepted one.
    EXPECT_FALSE(f.journal.lines().join(u'\n').contains("kitchen"));

    // Opened again once the pages have made their certificate: its fingerprint,
    // and no password in the fields; saving them empty keeps it.
    ASSERT_TRUE(LoadOrCreateWebCertificate(f.core.dataFolder).ok());
    {
        frmWebAccess page(f.core);
        EXPECT_TRUE(page.txtPassword->text().isEmpty());
        EXPECT_FALSE(page.txtPassword->placeholderText().isEmpty());
        EXPECT_EQ(page.lblFingerprint->text(), WebCertificateFingerprint(f.core.dataFolder));
        // 32 groups of two characters and 31 separators between them: 32 * 3 - 1 = 95.
        EXPECT_EQ(page.lblFingerprint->text().size(), 32 * 3 - 1);
        page.chkEnabled->setChecked(false);
        page.cmdSave_Click();
    }
    // Read afresh, since web is a copy taken before the second save.
    web = ReadWebSettings(f.settings);
    EXPECT_FALSE(web.enabled);
    EXPECT_TRUE(VerifyWebPassword("kitchen table", web.passwordHash));
}

TEST(frmWebAccessWindow, SetupsButtonOpensIt)
{
    CoreFixture f;
    SetupDialog model{f.core};
    frmSetup setup(f.core, model);
    int opened = 0;
    setup.openWebAccess = [&opened](QWidget*) { ++opened; };
    auto* button = setup.findChild<QPushButton*>("cmdWeb");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), f.core.LoadText(1426));
    button->click();
    EXPECT_EQ(opened, 1);
}

TEST(frmWebAccessWindow, ShowsTheAddressToOpenOnAPhoneAndWhenAChangeIsTaken)
{
    CoreFixture f;
    {
        // Without an address of its own: the computer's, for the port in the field.
        frmWebAccess page(f.core);
        page.show();
        const QString computer = ComputerAddressForPhones({});
        EXPECT_EQ(page.lblAddress->text(), WebPagesUrl(computer, 8493));
        page.txtPort->setText("9443");
        EXPECT_EQ(page.lblAddress->text(), WebPagesUrl(computer, 9443));
        // Not a number, so the address falls back to the port in the settings; 9443 was typed but
        // not saved, so that is still 8493.
        page.txtPort->setText("94x");
        EXPECT_EQ(page.lblAddress->text(), WebPagesUrl(computer, 8493)) << "the stored port";
        EXPECT_TRUE(page.lblNextStart->isVisible());
        EXPECT_EQ(page.lblNextStart->text(), f.core.LoadText(1981));
    }
    f.settings.WriteSetting("Web", "Address", "192.168.1.20");
    f.settings.WriteSetting("Web", "Port", "8000");
    // Built after both settings are written, so the address is right from the start.
    frmWebAccess page(f.core);
    EXPECT_EQ(page.lblAddress->text(), "https://192.168.1.20:8000/");
    for (int base : {1000, 2000}) {
        f.core.texts.setLanguageBase(base);
        frmWebAccess translated(f.core);
        // page keeps the text it was built with, before the language changed, and so serves as the
        // reference for both translations.
        EXPECT_NE(translated.lblNextStart->text(), page.lblNextStart->text()) << base;
    }
}
