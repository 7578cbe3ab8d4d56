<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>AdvancedView</name>
    <message>
        <source>Advanced</source>
        <translation>詳細設定</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状態</translation>
    </message>
    <message>
        <source>Safety</source>
        <translation>安全設定</translation>
    </message>
    <message>
        <source>Logs</source>
        <translation>ログ</translation>
    </message>
    <message>
        <source>Manage</source>
        <translation>管理</translation>
    </message>
</context>
<context>
    <name>LogsView</name>
    <message>
        <source>Activity log</source>
        <translation>アプリの動作ログ</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>No log entries yet.</source>
        <translation>まだログはありません。</translation>
    </message>
    <message>
        <source>Bodies, passwords, and auth codes are never logged.</source>
        <translation>メール本文・パスワード・認証コードはログに記録されません。</translation>
    </message>
</context>
<context>
    <name>ManageView</name>
    <message>
        <source>Language</source>
        <translation>言語</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>Sign in again</source>
        <translation>もう一度サインイン</translation>
    </message>
    <message>
        <source>Re-enter your email and password.</source>
        <translation>メールアドレス・パスワードを入力し直します。</translation>
    </message>
    <message>
        <source>Redo AI connection</source>
        <translation>AI 連携をやり直す</translation>
    </message>
    <message>
        <source>Connect Claude Desktop again.</source>
        <translation>Claude Desktop などの連携をもう一度行います。</translation>
    </message>
    <message>
        <source>Test connection</source>
        <translation>接続テスト</translation>
    </message>
    <message>
        <source>Check that iCloud login works now.</source>
        <translation>iCloud に今ログインできるか確認します。</translation>
    </message>
    <message>
        <source>Connect other AI apps</source>
        <translation>ほかの AI アプリと連携</translation>
    </message>
    <message>
        <source>Copy Claude Code command</source>
        <translation>Claude Code 用コマンドをコピー</translation>
    </message>
    <message>
        <source>Paste and run it in your terminal.</source>
        <translation>ターミナルに貼り付けて実行します。</translation>
    </message>
    <message>
        <source>Copy config JSON</source>
        <translation>連携設定 JSON をコピー</translation>
    </message>
    <message>
        <source>Paste into other MCP apps&apos; settings.</source>
        <translation>その他の MCP 対応アプリの設定に貼り付けます。</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>データ</translation>
    </message>
    <message>
        <source>Open settings folder</source>
        <translation>設定フォルダを開く</translation>
    </message>
    <message>
        <source>Show the settings file in the file manager.</source>
        <translation>設定ファイルの場所をファイルマネージャで表示します。</translation>
    </message>
    <message>
        <source>Delete app password</source>
        <translation>アプリ用パスワードを削除</translation>
    </message>
    <message>
        <source>Remove the saved password from the keyring.</source>
        <translation>キーリングから保存済みパスワードを消します。</translation>
    </message>
</context>
<context>
    <name>SafetySettingsView</name>
    <message>
        <source>Changes apply immediately (from the AI&apos;s next action).</source>
        <translation>変更内容はすぐに反映されます（次の AI の操作から有効）。</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>基本モード</translation>
    </message>
    <message>
        <source>Read-only mode</source>
        <translation>読むだけモード</translation>
    </message>
    <message>
        <source>Never moves, marks, or trashes mail. Safest. Recommended.</source>
        <translation>メールの移動・既読・ゴミ箱を一切行いません。いちばん安全。おすすめ。</translation>
    </message>
    <message>
        <source>Allowed actions</source>
        <translation>許可する操作</translation>
    </message>
    <message>
        <source>Allow moving to folders</source>
        <translation>フォルダへの移動を許可</translation>
    </message>
    <message>
        <source>Lets the AI move mail to another folder (still gated by read-only).</source>
        <translation>メールを別フォルダへ移動できるようにします（読むだけが優先）。</translation>
    </message>
    <message>
        <source>Allow marking as read</source>
        <translation>既読にするのを許可</translation>
    </message>
    <message>
        <source>Lets the AI mark mail as read (still gated by read-only).</source>
        <translation>メールを既読にできるようにします（読むだけが優先）。</translation>
    </message>
    <message>
        <source>Allow moving to Trash</source>
        <translation>ゴミ箱への移動を許可</translation>
    </message>
    <message>
        <source>Lets the AI move mail to Trash. Off by default. Never permanently deletes.</source>
        <translation>ゴミ箱フォルダへ移動できるようにします。初期状態はオフ。完全削除はしません。</translation>
    </message>
    <message>
        <source>Move even on servers without MOVE</source>
        <translation>MOVE 非対応サーバーでも移動する</translation>
    </message>
    <message>
        <source>If the server lacks the MOVE command, move via COPY + mark-deleted. Never EXPUNGEs. Usually leave off (iCloud supports MOVE).</source>
        <translation>サーバーが移動コマンド(MOVE)に非対応のとき、コピー＋削除フラグで移動します。完全削除(EXPUNGE)はしません。通常はオフでOK（iCloud は MOVE 対応）。</translation>
    </message>
    <message>
        <source>Content limits</source>
        <translation>内容の制限</translation>
    </message>
    <message>
        <source>Hide auth codes / one-time passwords</source>
        <translation>認証コード・ワンタイムパスワードを隠す</translation>
    </message>
    <message>
        <source>Never give the AI the body of 2FA / verification-code / password-reset mail.</source>
        <translation>2段階認証・確認コード・パスワード再設定などの本文は AI に渡しません。</translation>
    </message>
    <message>
        <source>Max body characters</source>
        <translation>本文の最大文字数</translation>
    </message>
    <message>
        <source>Max messages per call</source>
        <translation>1回で扱う最大件数</translation>
    </message>
    <message>
        <source>Max fetch count</source>
        <translation>取得する最大件数の上限</translation>
    </message>
    <message>
        <source>Tip: keeping Read-only on is safest for everyday use. To try moving mail, turn it off.</source>
        <translation>ヒント：ふだんは「読むだけ」のままが安全です。移動などを試したいときはオフにしましょう。</translation>
    </message>
</context>
<context>
    <name>StatusView</name>
    <message>
        <source>Connected</source>
        <comment>iCloud connection succeeded</comment>
        <translation>接続OK</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>確認中…</translation>
    </message>
    <message>
        <source>Not checked</source>
        <translation>未確認</translation>
    </message>
    <message>
        <source>Last OK</source>
        <translation>前回OK</translation>
    </message>
    <message>
        <source>Last failed</source>
        <translation>前回失敗</translation>
    </message>
    <message>
        <source>Connection</source>
        <translation>接続</translation>
    </message>
    <message>
        <source>iCloud connection</source>
        <translation>iCloud 接続</translation>
    </message>
    <message>
        <source>Last checked</source>
        <translation>最終確認</translation>
    </message>
    <message>
        <source>Never</source>
        <translation>なし</translation>
    </message>
    <message>
        <source>Account</source>
        <translation>アカウント</translation>
    </message>
    <message>
        <source>Not set</source>
        <translation>未設定</translation>
    </message>
    <message>
        <source>App password</source>
        <translation>アプリ用パスワード</translation>
    </message>
    <message>
        <source>Saved (keyring)</source>
        <translation>保存済み（キーリング）</translation>
    </message>
    <message>
        <source>Not saved</source>
        <translation>未保存</translation>
    </message>
    <message>
        <source>AI connection</source>
        <translation>AI 連携</translation>
    </message>
    <message>
        <source>Available to Claude</source>
        <translation>Claude から利用可能</translation>
    </message>
    <message>
        <source>Yes (set up)</source>
        <translation>はい（設定済み）</translation>
    </message>
    <message>
        <source>Setup needed</source>
        <translation>設定が必要</translation>
    </message>
    <message>
        <source>Current mode</source>
        <translation>現在のモード</translation>
    </message>
    <message>
        <source>Read-only</source>
        <translation>読むだけ</translation>
    </message>
    <message>
        <source>Changes allowed</source>
        <translation>整理も許可</translation>
    </message>
    <message>
        <source>Claude Desktop</source>
        <translation>Claude Desktop 連携</translation>
    </message>
    <message>
        <source>Connected</source>
        <comment>Claude Desktop lists the server</comment>
        <translation>連携済み</translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation>未連携</translation>
    </message>
    <message>
        <source>Recent activity</source>
        <translation>最近の動き</translation>
    </message>
    <message>
        <source>No activity yet.</source>
        <translation>まだ記録はありません。</translation>
    </message>
</context>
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
