#pragma once
// Each window test runs in a folder of its own that holds the four MNIST files
// (empty: start-up only looks for them), so that start-up shows no message
// unless the test removes one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frame/paths.h"
#include "app/qt/tform1.h"

inline constexpr const char* Mnist_files[] = {Test_images_file, Test_labels_file, Train_images_file,
                                              Train_labels_file};

class Form_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QDir(folder_.path()).mkdir("Mnist"));
        for (const char* file : Mnist_files) {
            QFile f(folder_.filePath(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.path()));
    }
    void TearDown() override {
        QDir::setCurrent(previous_);
        // A quit asked for by a closed window must not end a later test's loop.
        QCoreApplication::removePostedEvents(QCoreApplication::instance(), QEvent::Quit);
    }
    void Remove(const char* file) { ASSERT_TRUE(QFile::remove(folder_.filePath(file))); }
    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QString previous_;
};

template <class T>
T* Get(const TForm1& form, Control c) {
    return qobject_cast<T*>(form.Widget(c));
}
