<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>mossgate::AppState</name>
    <message>
        <source>Please enter your email.</source>
        <translation>メールアドレスを入力してください。</translation>
    </message>
    <message>
        <source>Couldn&apos;t save: </source>
        <translation>保存に失敗しました: </translation>
    </message>
    <message>
        <source>Removed the app password from the keyring.</source>
        <translation>キーリングからアプリ用パスワードを削除しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t remove the app password from the keyring: </source>
        <translation>キーリングからアプリ用パスワードを削除できませんでした: </translation>
    </message>
    <message>
        <source>No app password. Type it in, then press Connect.</source>
        <translation>アプリ用パスワードがありません。入力して「接続」を押してください。</translation>
    </message>
    <message>
        <source>Connected! You&apos;re signed in to iCloud Mail.</source>
        <translation>接続できました！ iCloud メールにログインできています。</translation>
    </message>
    <message>
        <source>Connection failed.</source>
        <translation>接続に失敗しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t connect. Make sure Claude Desktop is installed.</source>
        <translation>連携に失敗しました。Claude Desktop がインストールされているか確認してください。</translation>
    </message>
    <message>
        <source>Connected to Claude Desktop. Please restart Claude Desktop.</source>
        <translation>Claude Desktop に連携しました。Claude Desktop を再起動してください。</translation>
    </message>
    <message>
        <source>Claude Desktop wasn&apos;t found. Please install it first.</source>
        <translation>Claude Desktop が見つかりませんでした。先にインストールしてください。</translation>
    </message>
    <message>
        <source>Claude Desktop didn&apos;t quit in time. Quit it yourself, then open it again.</source>
        <translation>Claude Desktop が時間内に終了しませんでした。手動で終了してから、もう一度開いてください。</translation>
    </message>
    <message>
        <source>Restarted Claude Desktop.</source>
        <translation>Claude Desktop を再起動しました。</translation>
    </message>
    <message>
        <source>Couldn&apos;t open Claude Desktop. Please open it yourself.</source>
        <translation>Claude Desktop を開けませんでした。手動で開いてください。</translation>
    </message>
    <message>
        <source>Command copied. Paste it into your terminal and run it.</source>
        <translation>コマンドをコピーしました。ターミナルに貼り付けて実行してください。</translation>
    </message>
    <message>
        <source>Copied the connection config.</source>
        <translation>連携設定をコピーしました。</translation>
    </message>
</context>
</TS>
